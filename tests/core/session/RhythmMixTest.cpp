/*
 * Checks how a miss muffles the music and how it opens up again. The times of the last miss and
 * accent are stored, and the gains and cutoff are computed from them for whatever time is asked.
 */
#include "core/session/RhythmMix.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(RhythmMixTest, OpenWithoutMisses) {
  RhythmMix mix;
  EXPECT_FLOAT_EQ(mix.BackingGain(0), 1.0f);
  EXPECT_FLOAT_EQ(mix.Cutoff(0), 22000.0f);
  EXPECT_FLOAT_EQ(mix.Gain(0), 0.84f);
  mix.InFlow = true;
  EXPECT_FLOAT_EQ(mix.Gain(0), 1.0f);
}

TEST(RhythmMixTest, MissDucksAndRecovers) {
  RhythmMix mix;
  mix.Miss(10);
  struct Case {
    double now;
    float backing, cutoff, gain;
  };
  // The duck holds for 0.25 s and then recovers evenly over 0.18 s. At 10.34 half of that has
  // passed, so the backing is (0.35 + 1) / 2 = 0.675.
  const std::vector<Case> cases = {
      {10.1, 0.35f, 3500, 0.3f},   {10.25, 0.35f, 3500, 0.3f}, {10.34, 0.675f, 12750, 0.57f},
      {10.43, 1.0f, 22000, 0.84f}, {11, 1.0f, 22000, 0.84f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(mix.BackingGain(c.now), c.backing, 1e-5) << c.now;
    EXPECT_NEAR(mix.Cutoff(c.now), c.cutoff, 0.05) << c.now;
    EXPECT_NEAR(mix.Gain(c.now), c.gain, 1e-5) << c.now;
  }
}

TEST(RhythmMixTest, AccentOpensTheGainWider) {
  RhythmMix mix;
  mix.Miss(10);
  mix.Accent(10.3);
  // During an accent the recovery aims at 1.0 and not at 0.84.
  EXPECT_NEAR(mix.Gain(10.34), 0.3 + 0.7 * 0.5, 1e-5);
  EXPECT_NEAR(mix.Gain(10.43), 0.84, 1e-5);  // the accent is over
  mix.Reset();
  // At 10.1 the miss would still hold the backing at 0.35, so the reset has forgotten it.
  EXPECT_FLOAT_EQ(mix.BackingGain(10.1), 1.0f);
}

}  // namespace
}  // namespace tiko

// The audio clock on the captured null output: every impulse of the stems sounds on the output
// sample whose audio time is the impulse's song time, after a start at a half-sample song time,
// a pause and resume, a brake and a rewind, an output rate change and ten minutes of play.
#include <gtest/gtest.h>

#include "game/audio/AudioClockRig.h"

namespace tiko::test {
namespace {

constexpr double kEvery = 0.25;
constexpr double kFirst = 0.5;

struct Case {
  int clipRate;
  float rate;
  int tolerance;  // output samples
};

class AudioClockCapture : public ::testing::TestWithParam<Case> {};

TEST_P(AudioClockCapture, ImpulsesSoundWhereTheClockSaysTheyAre) {
  const Case c = GetParam();
  AudioClockRig rig;
  ImpulseGrid grid{c.clipRate, kEvery, kFirst};
  auto bed = ImpulseStem(c.clipRate, 40, kEvery, kFirst);
  rig.clock->Configure(bed, SilentStem(c.clipRate, 40));
  rig.clock->SetPlaybackRate(c.rate);
  EXPECT_EQ(rig.clock->Clock.Rate(), static_cast<double>(c.rate));
  auto heardSince = [&](const char* phase, int outputRate = 48000) {
    int heard =
        ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, outputRate, rig.clock->Clock, grid, 0, c.tolerance);
    EXPECT_GE(heard, 4) << phase;
  };

  // A start at a half-sample song time with a lead of 2 s (divided by the rate).
  rig.Frames(0.1);
  rig.Capture();
  double half = (c.clipRate * 3 + 0.5) / c.clipRate;
  rig.clock->StartAt(half, 2, true);
  rig.Frames(2 / c.rate + 2);
  heardSince("start");

  // Pause, then resume with its lead-in.
  rig.clock->Pause();
  rig.Frames(0.3);
  rig.Capture();
  rig.clock->Resume();
  EXPECT_TRUE(rig.clock->IsResuming());
  rig.Frames(1.5 / c.rate + 2);
  EXPECT_FALSE(rig.clock->IsResuming());
  heardSince("resume");

  // A brake, then a rewind to an earlier point.
  rig.clock->BrakePause();
  rig.Frames(0.6);
  EXPECT_FALSE(rig.clock->Braking());
  rig.Capture();
  rig.clock->ResumeAt(4.2);
  rig.Frames(1.5 / c.rate + 2);
  heardSince("rewind");

  // The output reopens at 44.1 kHz while the music plays: DSP time goes on, and so does the music.
  rig.output->Mixer().ChangeRate(44100);
  rig.Frames(0.05);
  rig.Capture();
  rig.Frames(2);
  heardSince("new output rate", 44100);
}

INSTANTIATE_TEST_SUITE_P(RatesAndClips, AudioClockCapture,
                         ::testing::Values(Case{48000, 1.0f, 0}, Case{44100, 1.0f, 1}, Case{48000, 0.8f, 1},
                                           Case{44100, 0.8f, 1}, Case{48000, 0.5f, 1}, Case{44100, 0.5f, 1}));

TEST(AudioClockCaptureLong, AtMinuteTenTheImpulsesStillLandOnTheirSamples) {
  AudioClockRig rig;
  ImpulseGrid grid{44100, 10, 1};
  auto stem = ImpulseStem(44100, 500, 10, 1);  // both stems share it: one clip of 500 s is enough
  rig.clock->Configure(stem, stem);
  rig.clock->SetPlaybackRate(0.8f);
  rig.clock->StartAt(0.5, 0.15, true);
  // Ten minutes of output at rate 0.8 (480 s of the stems), rendered straight through.
  rig.output->AdvanceTo(590);
  rig.Capture();
  rig.output->AdvanceTo(603);  // impulse at song 481 sounds near minute ten
  int heard = ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, 48000, rig.clock->Clock, grid, 0, 1);
  EXPECT_GE(heard, 1);
}

TEST(AudioClockCaptureLong, ASongWindowShiftsSongTimeByItsStart) {
  AudioClockRig rig;
  ImpulseGrid grid{48000, kEvery, kFirst};
  rig.clock->Configure(ImpulseStem(48000, 20, kEvery, kFirst), SilentStem(48000, 20));
  rig.clock->SetWindow(3.3, 10);
  rig.Frames(0.05);
  rig.Capture();
  rig.clock->StartAt(1, 0.5, false);
  rig.Frames(3);
  int heard = ExpectImpulsesOnTime(rig.TakeLeft(), rig.captureDsp, 48000, rig.clock->Clock, grid, 3.3, 0);
  EXPECT_GE(heard, 8);
  EXPECT_NEAR(rig.clock->SourcePosition(), 3.3 + rig.clock->AudioNow(), 1e-12);
}

}  // namespace
}  // namespace tiko::test

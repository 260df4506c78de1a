/*
 * Checks the mapping from the audio device's time (DSP time) to song time. Schedule pins a song
 * time to a DSP time, and from there song time moves by the DSP difference times the rate.
 * JudgementTime adds the offset times the rate, and AtInput does the same for the moment an input
 * event happened. Pause freezes the song time, Stop returns it to zero, and a new Schedule sets it
 * going again.
 */
#include "core/time/SongClock.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/Errors.h"

namespace tiko {
namespace {

// Non-finite values serve both as rates, where they fall back to 1.0, and as anchors, where they
// are refused with an exception.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(SongClock, StartsStoppedAtZero) {
  SongClock clock;
  EXPECT_FALSE(clock.Running());
  EXPECT_EQ(clock.Rate(), 1.0);
  EXPECT_EQ(clock.OffsetSeconds, 0.0);
  EXPECT_EQ(clock.AudioTime(123), 0.0);
  EXPECT_FALSE(clock.IsAdvancing(123));
}

TEST(SongClock, RateAcceptsOnlyFiniteValuesAboveOneTenthUpToTwo) {
  struct Case {
    double written, stored;
  };
  for (auto c : {Case{0.1, 1.0}, Case{0.10001, 0.10001}, Case{0.5, 0.5}, Case{2.0, 2.0}, Case{2.0001, 1.0},
                 Case{kInf, 1.0}, Case{-kInf, 1.0}, Case{kNaN, 1.0}, Case{0, 1.0}, Case{-1.5, 1.0}}) {
    SongClock clock;
    // Starting from 0.75 shows that a refused rate resets to 1.0 and does not keep the previous
    // one.
    clock.SetRate(0.75);
    clock.SetRate(c.written);
    EXPECT_EQ(clock.Rate(), c.stored) << c.written;
  }
}

TEST(SongClock, WithoutPrerollHoldsTheAnchorUntilItIsHeard) {
  for (double rate : {1.0, 0.5, 1.5}) {
    SongClock clock;
    clock.SetRate(rate);
    clock.Schedule(10, 5, false);
    // Up to DSP 10 the song stays at 5, and it counts as advancing from exactly 10. At rate 1.5,
    // DSP 12 then gives 5 + 2 * 1.5 = 8.
    for (double d : {0.0, 4.0, 9.999, 10.0}) {
      EXPECT_EQ(clock.AudioTime(d), 5.0) << rate << " " << d;
      EXPECT_EQ(clock.IsAdvancing(d), d >= 10.0) << rate << " " << d;
    }
    for (double d : {10.5, 12.0, 40.0}) EXPECT_DOUBLE_EQ(clock.AudioTime(d), 5 + (d - 10) * rate) << rate << " " << d;
    EXPECT_TRUE(clock.IsAdvancing(12));
  }
}

TEST(SongClock, WithPrerollRunsBeforeTheAnchor) {
  for (double rate : {1.0, 0.5, 2.0}) {
    SongClock clock;
    clock.SetRate(rate);
    // The time before the anchor is extrapolated backwards and may be negative: at rate 2, DSP 7
    // gives 5 - 3 * 2 = -1.
    clock.Schedule(10, 5, true);
    for (double d : {0.0, 7.0, 10.0, 13.0})
      EXPECT_DOUBLE_EQ(clock.AudioTime(d), 5 - (10 - d) * rate) << rate << " " << d;
    EXPECT_TRUE(clock.IsAdvancing(7));
  }
}

TEST(SongClock, OffsetIsScaledByTheRate) {
  SongClock clock;
  clock.SetRate(0.5);
  clock.OffsetSeconds = 0.04;
  clock.Schedule(100, 0, false);
  EXPECT_DOUBLE_EQ(clock.JudgementTime(102), 1.0 + 0.02);
  clock.SetRate(2.0);  // re-rates the whole interval since the anchor
  EXPECT_DOUBLE_EQ(clock.JudgementTime(102), 4.0 + 0.08);
}

TEST(SongClock, PauseHoldsTheTimeAndStopReturnsToZero) {
  SongClock clock;
  clock.OffsetSeconds = 0.03;
  clock.SetRate(0.8);
  clock.Schedule(2, 1, false);
  // Five DSP seconds after the anchor at rate 0.8 add 4 to the song time of 1, so 5.0 is held.
  clock.Pause(7);
  EXPECT_FALSE(clock.Running());
  EXPECT_FALSE(clock.IsAdvancing(8));
  for (double d : {0.0, 7.0, 100.0}) {
    EXPECT_DOUBLE_EQ(clock.AudioTime(d), 5.0);
    EXPECT_DOUBLE_EQ(clock.JudgementTime(d), 5.0 + 0.03 * 0.8);
  }
  clock.Pause(50);  // pausing a paused clock keeps the held time
  EXPECT_DOUBLE_EQ(clock.AudioTime(50), 5.0);
  // Resuming re-anchors with pre-roll from before the pause point.
  clock.Schedule(60, 5.0, true);
  EXPECT_DOUBLE_EQ(clock.AudioTime(59), 5.0 - 0.8);
  clock.Stop();
  EXPECT_EQ(clock.AudioTime(61), 0.0);
  // Stop clears the song time but keeps rate and offset, so judgement still reads 0.024.
  EXPECT_DOUBLE_EQ(clock.JudgementTime(61), 0.03 * 0.8);
}

TEST(SongClock, InputTimeSubtractsTheEventsAge) {
  SongClock clock;
  clock.OffsetSeconds = 0.01;
  clock.Schedule(0, 0, true);
  // The event is 500 - 499.9 = 0.1 s old, so it is judged at DSP 19.9 instead of 20.
  EXPECT_NEAR(clock.AtInput(20, 500, 499.9), 19.9 + 0.01, 1e-9);
  // An event stamped after now is timed as now.
  EXPECT_DOUBLE_EQ(clock.AtInput(20, 500, 500.3), 20.01);
  clock.SetRate(0.5);
  // The age is taken off in DSP seconds before the rate applies: 19 * 0.5 = 9.5, plus the scaled
  // offset.
  EXPECT_DOUBLE_EQ(clock.AtInput(20, 500, 499), (20 - 1) * 0.5 + 0.005);
}

TEST(SongClock, ScheduleRejectsNonFiniteAnchorsWithoutChange) {
  SongClock clock;
  clock.Schedule(1, 2, false);
  for (auto [dsp, song] : {std::pair{kNaN, 0.0}, std::pair{0.0, kInf}, std::pair{-kInf, 1.0}}) {
    try {
      clock.Schedule(dsp, song, true);
      FAIL() << "accepted " << dsp << " " << song;
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.what(), "Clock anchors must be finite.");
    }
  }
  EXPECT_TRUE(clock.Running());
  // Had a refused call switched pre-roll on, DSP 0 would give 2 - 1 = 1.
  EXPECT_EQ(clock.AudioTime(0), 2.0);  // still without pre-roll
  EXPECT_EQ(clock.AudioTime(3), 4.0);
}

}  // namespace
}  // namespace tiko

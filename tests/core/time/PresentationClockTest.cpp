/*
 * Checks a clock that smooths stepwise audio time by moving on with real time. Its state is the
 * last returned value and the real time of that sample, so the order of the Sample calls within a
 * test matters. Expected values start from a prediction, the last value plus elapsed real time
 * times Rate, and are then nudged towards the audio or replaced by it.
 */
#include "core/time/PresentationClock.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

// A clock that has taken one advancing sample at audio 10, real time 100.
PresentationClock Started(double rate = 1) {
  PresentationClock clock;
  clock.Rate = rate;
  EXPECT_EQ(clock.Sample(10, 100, true), 10.0);
  return clock;
}

TEST(PresentationClock, RestartsFromTheAudioTime) {
  struct Case {
    const char* name;
    double audio, realtime;
  };
  // Elapsed real time of 0.2501 s or below zero makes the prediction useless. The second case even
  // returns 9 after 10, which a continuing clock would not do.
  for (auto c : {Case{"gap over a quarter second", 12, 100.2501}, Case{"real time ran back", 9, 99.5}}) {
    PresentationClock clock = Started();
    EXPECT_EQ(clock.Sample(c.audio, c.realtime, true), c.audio) << c.name;
  }
  PresentationClock first;
  EXPECT_EQ(first.Sample(3.5, 1, true), 3.5);
}

TEST(PresentationClock, FollowsLateAudioByOnePercentOfTheStep) {
  for (double rate : {1.0, 0.5}) {
    PresentationClock clock = Started(rate);
    double step = 0.1 * rate;
    double predicted = 10 + step;
    // At rate 0.5 the step is 0.05 and the prediction 10.05; audio at 10.0 pulls it back by only
    // 0.0005, to 10.0495.
    EXPECT_DOUBLE_EQ(clock.Sample(predicted - 0.05, 100.1, true), 10 + 0.99 * step) << rate;
  }
}

TEST(PresentationClock, NeverFallsBelowItsLastValue) {
  PresentationClock clock = Started();
  EXPECT_DOUBLE_EQ(clock.Sample(10, 100.001, true), 10.001 - 0.00001);
  double previous = clock.Sample(5, 100.002, true);  // audio far behind: hold, never go back
  EXPECT_GE(previous, 10.0);
  EXPECT_GE(clock.Sample(5, 100.002, true), previous);  // no real time passed
}

TEST(PresentationClock, SmallLeadIsCorrectedGraduallyLargeLeadJumps) {
  PresentationClock small = Started();
  // The audio leads by 0.05, yet only 1% of the 0.1 step is added; a lead of 0.09 is taken over
  // whole.
  EXPECT_DOUBLE_EQ(small.Sample(10.1 + 0.05, 100.1, true), 10.1 + 0.001);
  PresentationClock large = Started();
  EXPECT_DOUBLE_EQ(large.Sample(10.1 + 0.09, 100.1, true), 10.19);
}

TEST(PresentationClock, NotAdvancingReturnsTheAudioAndRestartsNextTime) {
  PresentationClock clock = Started();
  EXPECT_EQ(clock.Sample(4, 100.1, false), 4.0);
  EXPECT_EQ(clock.Sample(20, 100.2, true), 20.0);  // would have been a jump anyway; check a lag:
  EXPECT_EQ(clock.Sample(7, 100.3, false), 7.0);
  // Going from 7.0 down to 6.9 shows the restart, since a running clock would have held 7.0. Reset
  // below has the same effect.
  EXPECT_EQ(clock.Sample(6.9, 100.31, true), 6.9);
  clock.Reset();
  EXPECT_EQ(clock.Sample(6.0, 100.32, true), 6.0);
}

}  // namespace
}  // namespace tiko

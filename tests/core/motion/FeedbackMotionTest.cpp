/*
 * Samples the feedback animations as pure functions of age and direction, at their start, end and
 * turning points. Directions -1 and 1 move sideways, while 2 and -2 stay in the lane.
 */
#include "core/motion/FeedbackMotion.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(FeedbackMotion, TapFlashShrinksAndFades) {
  EXPECT_EQ(FeedbackMotion::TapScale(0), 1.0f);
  EXPECT_EQ(FeedbackMotion::TapScale(0.12), 0.0f);
  EXPECT_FLOAT_EQ(FeedbackMotion::TapScale(0.06), 0.5f);
  for (int direction : {0, 1, -2}) {
    FlightPose start = FeedbackMotion::Flight(0, direction);
    EXPECT_EQ(start.Scale(), 1.0f);
    EXPECT_FLOAT_EQ(start.Light(), 0.3f);
    EXPECT_EQ(start.X(), 0.0f);
    FlightPose end = FeedbackMotion::Flight(0.5, direction);
    EXPECT_EQ(end.Scale(), 0.0f);
    EXPECT_EQ(end.Light(), 0.0f);
  }
}

TEST(FeedbackMotion, HorizontalImpulseSlidesTowardsItsSide) {
  // The full offset of 1.3 is reached by 0.24 s and then held, so 0.3 gives the same distance on
  // the other side.
  EXPECT_FLOAT_EQ(FeedbackMotion::Impulse(0.24, -1).X(), -1.3f);
  EXPECT_FLOAT_EQ(FeedbackMotion::Impulse(0.3, 1).X(), 1.3f);
  EXPECT_EQ(FeedbackMotion::Impulse(0.3, 0).X(), 0.0f);
  FlightPose early = FeedbackMotion::Impulse(0.1, 1);
  EXPECT_GT(early.X(), 0.0f);
  EXPECT_LT(early.X(), 1.3f);
  EXPECT_FLOAT_EQ(early.Scale(), 0.95f);  // shrinks only after 40 % of the flight
  EXPECT_EQ(FeedbackMotion::Impulse(0.58, 1).Scale(), 0.0f);
  EXPECT_EQ(FeedbackMotion::Impulse(0.58, 1).Light(), 0.0f);
}

TEST(FeedbackMotion, VerticalImpulseStaysInItsLaneAndKeepsFullLightUntilLate) {
  for (int direction : {2, -2}) {
    // The last age is 72 % of the 0.58 s flight, about 0.418 s, and light is still full there; at
    // 0.5 s it is fading.
    for (double age : {0.0, 0.1, 0.3, 0.72 * 0.58}) {
      FlightPose pose = FeedbackMotion::Impulse(age, direction);
      EXPECT_EQ(pose.X(), 0.0f);
      EXPECT_EQ(pose.Light(), 1.0f) << age;
      EXPECT_FLOAT_EQ(pose.Scale(), 0.95f) << age;
    }
    FlightPose late = FeedbackMotion::Impulse(0.5, direction);
    EXPECT_LT(late.Light(), 1.0f);
    EXPECT_GT(late.Light(), 0.0f);
  }
}

TEST(FeedbackMotion, RailProgressAndHoldPulse) {
  EXPECT_EQ(FeedbackMotion::RailProgress(-1), 0.0);
  // 0.29 s is half the flight but gives 0.375, so progress is not linear.
  EXPECT_DOUBLE_EQ(FeedbackMotion::RailProgress(0.29), 0.375);
  EXPECT_EQ(FeedbackMotion::RailProgress(2), 1.0);
  // The samples fit a pulse repeating every second: full at 3, half at 0.25, zero at 1.5.
  EXPECT_FLOAT_EQ(FeedbackMotion::HoldPulse(0.25), 0.5f);
  EXPECT_FLOAT_EQ(FeedbackMotion::HoldPulse(3), 1.0f);
  EXPECT_FLOAT_EQ(FeedbackMotion::HoldPulse(1.5), 0.0f);
}

}  // namespace
}  // namespace tiko

#pragma once
// Curves of the stage's hit feedback: tap flash, swipe impulse, rail progress and hold pulse.

#include "core/motion/FlightPose.h"

namespace tiko {

class FeedbackMotion {
 public:
  FeedbackMotion() = delete;

  static constexpr double FlightSeconds = 0.58;
  static constexpr double LaneArrivalSeconds = 0.24;
  static constexpr double TapSeconds = 0.12;

  // The tap flash: shrinks and fades over TapSeconds; the direction does not change it.
  static FlightPose Flight(double age, int direction);
  static double RailProgress(double age);
  // The swipe impulse: horizontal swipes slide the card towards their side, vertical ones do not.
  static FlightPose Impulse(double age, int direction);
  static float TapScale(double age);
  // 1 on each beat, 0 half-way between beats.
  static float HoldPulse(double beatPosition);

 private:
  // Quintic smootherstep on the clamped value.
  static double Smooth(double x);
};

}  // namespace tiko

/*
 * Turns the age of a hit, in seconds, into poses and scales without keeping state. The curves
 * clamp their progress, so a late age simply holds the end value; HoldPulse instead repeats with
 * the beat.
 */
#include "core/motion/FeedbackMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/Numbers.h"

namespace tiko {

namespace {
constexpr double kSlideDistance = 1.3;
constexpr double kImpulseScale = 0.95;
constexpr double kTapLight = 0.3;
// Share of the flight after which a vertical impulse fades out.
constexpr double kFadeFrom = 0.72;
// Share of the flight after which a horizontal impulse shrinks.
constexpr double kShrinkFrom = 0.4;
}  // namespace

double FeedbackMotion::Smooth(double x) {
  double v = Clamp01(x);
  // Snaps to exactly 1, so fades built as 1 - Smooth finish at exactly 0.
  if (v >= 0.999999999999) return 1;
  return Clamp01(v * v * v * (v * (6 * v - 15) + 10));
}

FlightPose FeedbackMotion::Flight(double age, int /*direction*/) {
  double fade = 1 - Smooth(age / TapSeconds);
  return FlightPose(0, 0, 0, 0, 0, fade, kTapLight * fade);
}

double FeedbackMotion::RailProgress(double age) {
  double p = Clamp01(age / FlightSeconds);
  // Starts from rest and is still moving on arrival: half the flight gives 0.25 * 1.5 = 0.375.
  return p * p * (2 - p);
}

FlightPose FeedbackMotion::Impulse(double age, int direction) {
  double p = Clamp01(age / FlightSeconds);
  double fade = 1 - Smooth((p - kFadeFrom) / (1 - kFadeFrom));
  if (std::abs(direction) == 2) return FlightPose(0, 0, 0, 0, 0, kImpulseScale * fade, fade);
  double side = direction > 0 ? 1 : direction < 0 ? -1 : 0;
  // The slide is complete at 0.24 s, just after shrinking begins at 0.4 * 0.58 = 0.232 s.
  double x = Smooth(Clamp01(age / LaneArrivalSeconds)) * side * kSlideDistance;
  double scale = kImpulseScale * (1 - Smooth((p - kShrinkFrom) / (1 - kShrinkFrom)));
  return FlightPose(x, 0, 0, 0, 0, scale, fade);
}

float FeedbackMotion::TapScale(double age) { return static_cast<float>(1 - Smooth(age / TapSeconds)); }

float FeedbackMotion::HoldPulse(double beatPosition) {
  return static_cast<float>(0.5 + 0.5 * std::cos(2 * std::numbers::pi * beatPosition));
}

}  // namespace tiko

#include "core/time/PresentationClock.h"

#include <algorithm>

namespace tiko {

namespace {
// Longer gaps in real time (a stall, a resume) restart the clock instead of smoothing over them.
constexpr double kMaxSmoothGap = 0.25;
// The audio running this far ahead of the prediction is followed at once.
constexpr double kJumpAhead = 0.08;
// Share of the elapsed, rate-scaled time by which one sample may correct towards the audio.
constexpr double kCorrection = 0.01;
}  // namespace

double PresentationClock::Sample(double audio, double realtime, bool advancing) {
  if (!advancing) {
    initialized_ = false;
    value_ = audio;
    return audio;
  }
  double dt = realtime - lastReal_;
  if (!initialized_ || realtime < lastReal_ || dt > kMaxSmoothGap) {
    lastReal_ = realtime;
    initialized_ = true;
    value_ = audio;
    return audio;
  }
  lastReal_ = realtime;
  double step = dt * Rate;
  double predicted = value_ + step;
  double error = audio - predicted;
  if (error > kJumpAhead) {
    value_ = audio;
  } else {
    double limit = kCorrection * step;
    double correction = std::max(-limit, std::min(limit, error));
    value_ = std::max(value_, predicted + correction);
  }
  return value_;
}

}  // namespace tiko

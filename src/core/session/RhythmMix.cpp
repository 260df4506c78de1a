/*
 * Derives gains and filter cutoff from the caller's time and two stored end times, so nothing
 * needs updating per frame.
 */
#include "core/session/RhythmMix.h"

#include <algorithm>

namespace tiko {

void RhythmMix::Reset() noexcept {
  // Minus infinity clamps Recovery to 1, so a reset mix starts fully open.
  missUntil_ = -std::numeric_limits<double>::infinity();
  accentUntil_ = -std::numeric_limits<double>::infinity();
}

double RhythmMix::Recovery(double now) const noexcept {
  return std::clamp((now - missUntil_) / RecoverySeconds, 0.0, 1.0);
}

float RhythmMix::BackingGain(double now) const noexcept {
  if (now < missUntil_) return 0.35f;
  return static_cast<float>(0.35 + 0.65 * Recovery(now));
}

float RhythmMix::Cutoff(double now) const noexcept {
  // Undoes BackingGain's 0.35 to 1 scaling: half recovered, a gain of 0.675 gives 12750 Hz.
  return static_cast<float>((BackingGain(now) - 0.35) * 18500 / 0.65 + 3500);
}

float RhythmMix::Gain(double now) const noexcept {
  if (now < missUntil_) return 0.3f;
  const double k = InFlow || now < accentUntil_ ? 0.7 : 0.54;
  return static_cast<float>(0.3 + k * Recovery(now));
}

}  // namespace tiko

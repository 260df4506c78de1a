/*
 * Derives a missed card's depth and fade from its age alone; breaking starts once the exit time
 * has passed.
 */
#include "core/motion/TikoMissedCardPath.h"

#include <algorithm>
#include <cmath>

namespace tiko {
namespace {

float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

}  // namespace

TikoMissedCardPath::TikoMissedCardPath(float startZ, float speed)
    : startZ_(startZ), endZ_(std::min(startZ, ExitZ)), exitSeconds_(0) {
  // Stopping evenly from speed takes twice the distance over speed: 3.305 at 12 gives 0.55,
  // clamped to 0.52.
  if (startZ_ > endZ_) exitSeconds_ = std::clamp(2 * (startZ_ - endZ_) / std::max(speed, 0.1f), 0.3f, 0.52f);
}

float TikoMissedCardPath::Z(float age) const {
  if (exitSeconds_ <= 0) return endZ_;
  float t = Clamp01(age / exitSeconds_);
  return startZ_ + (endZ_ - startZ_) * (1 - (1 - t) * (1 - t));
}

float TikoMissedCardPath::BreakProgress(float age) const { return Clamp01((age - exitSeconds_) / BreakSeconds); }

float TikoMissedCardPath::Opacity(float age) const {
  float x = Clamp01((BreakProgress(age) - 0.76f) / 0.24f);
  return 1 - x * x * (3 - 2 * x);
}

float TikoMissedCardPath::DepartingZ(float raw) {
  if (raw >= -1.35f) return raw;
  // The slope at -1.35 is 1, so the card eases off without a jump in speed; the limit is -1.35 -
  // 1.955 = -3.305.
  return -1.35f - 1.955f * (1 - std::exp((raw + 1.35f) / 1.955f));
}

}  // namespace tiko

/*
 * Scores recent hits as a running sum over a ring of eight values, so reading the flow needs no
 * loop.
 */
#include "core/session/HitFeel.h"

#include <algorithm>

namespace tiko {

void HitFeel::Add(Grade grade) noexcept {
  double value = 0;
  switch (grade) {
    case Grade::PerfectPlus:
      value = 1.0;
      break;
    case Grade::Perfect:
      value = 0.9;
      break;
    case Grade::Good:
      value = 0.55;
      break;
    case Grade::Miss:
      value = 0.0;
      break;
    default:
      return;
  }
  // The slot being overwritten holds the oldest value, or 0 until the ring has filled, so a Miss
  // replacing a Perfect lowers the sum by 0.9.
  sum_ += value - recent_[cursor_];
  recent_[cursor_] = value;
  cursor_ = (cursor_ + 1) % kSize;
  count_ = std::min(kSize, count_ + 1);
}

void HitFeel::Reset() noexcept {
  recent_.fill(0);
  cursor_ = 0;
  count_ = 0;
  sum_ = 0;
}

float HitFeel::Impact(Grade grade) noexcept {
  if (grade == Grade::PerfectPlus) return 1.15f;
  if (grade == Grade::Perfect) return 0.85f;
  return 0.52f;
}

}  // namespace tiko

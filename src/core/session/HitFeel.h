#pragma once
// The feel of the last eight graded hits: drives the flow meter and the strength of hit effects.

#include <array>

#include "core/session/Grade.h"

namespace tiko {

class HitFeel {
 public:
  // Counts PerfectPlus, Perfect, Good and Miss (1, 0.9, 0.55 and 0); other grades change nothing.
  void Add(Grade grade) noexcept;
  void Reset() noexcept;
  // Sum of the ring over eight, also while fewer than eight grades were added.
  double Value() const noexcept { return sum_ / kSize; }
  bool InFlow() const noexcept { return count_ == kSize && Value() >= 0.78; }
  // Strength of the hit effect of a grade.
  static float Impact(Grade grade) noexcept;

 private:
  static constexpr int kSize = 8;
  std::array<double, kSize> recent_{};
  int cursor_ = 0;
  int count_ = 0;
  double sum_ = 0;
};

}  // namespace tiko

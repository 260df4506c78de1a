#pragma once
// The 28-second stretch of a finished run with the most weak judgements (misses and goods), for
// the result page and the coaching.

#include <optional>
#include <vector>

#include "core/chart/ChartData.h"
#include "core/session/Grade.h"

namespace tiko {

struct WeakPassage {
  static constexpr double Length = 28;  // seconds

  double Start = 0;
  double End = 0;
  int Misses = 0;
  int Goods = 0;

  int Count() const noexcept { return Misses + Goods; }

  // The window with the most weak notes among those that begin just before a weak note; the
  // earlier one on a tie unless a later one has more misses. None when no note is weak or the two
  // lists differ in length.
  static std::optional<WeakPassage> Find(const std::vector<NoteData>& notes, const std::vector<Grade>& grades,
                                         double duration);
};

}  // namespace tiko

#pragma once
// One point of a run's score trace: the score reached at an audio time.

#include <cstdint>

namespace tiko {

struct ScorePoint {
  double time = 0;         // audio time in seconds, rounded to two decimals
  std::int32_t score = 0;  // the run's score at that time

  template <class F>
  void Fields(F& f) {
    f("time", time);
    f("score", score);
  }
  bool operator==(const ScorePoint&) const = default;
};

}  // namespace tiko

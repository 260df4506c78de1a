/*
 * Turns a time into a beat number with a fraction, by finding the interval around it and
 * interpolating.
 */
#include "core/chart/BeatTimeline.h"

#include <algorithm>

namespace tiko {

double BeatTimeline::Position(const std::vector<double>& beats, double time) noexcept {
  const int count = static_cast<int>(beats.size());
  if (count < 2) return 0.0;
  auto it = std::lower_bound(beats.begin(), beats.end(), time);
  int k = static_cast<int>(it - beats.begin());
  if (it == beats.end() || *it != time) k -= 1;  // last beat before the time, -1 before the first
  // For beats 0, 0.5, 1.0, time 0.75 gives 1.5, and 1.25 gives 2.5.
  k = std::clamp(k, 0, count - 2);
  double d = beats[k + 1] - beats[k];
  if (!(d > 0)) return k;
  return k + (time - beats[k]) / d;
}

}  // namespace tiko

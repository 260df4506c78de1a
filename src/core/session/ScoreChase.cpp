/*
 * Turns a score into a medal by trying the thresholds from the highest down, each a share of the
 * chart's maximum rounded up.
 */
#include "core/session/ScoreChase.h"

#include <cmath>
#include <limits>

namespace tiko {

namespace {

double MedalRatio(int medal) noexcept {
  switch (medal) {
    case 4:
      return 0.99;
    case 3:
      return 0.95;
    case 2:
      return 0.85;
    default:
      return 0.70;
  }
}

}  // namespace

int ScoreChase::Threshold(int maximum, int medal) noexcept {
  // For a maximum of 1001, medal 2 needs ceil(850.85) = 851.
  if (maximum <= 0) return std::numeric_limits<int>::max();
  // The ratio is below 1, so the result stays within the int range.
  return static_cast<int>(std::ceil(MedalRatio(medal) * maximum));
}

int ScoreChase::Medal(int score, int maximum, int misses) noexcept {
  if (maximum <= 0) return 0;
  for (int medal = 4; medal >= 1; --medal) {
    // A flawless-level score with a miss falls through to medal 3.
    if (medal == 4 && misses > 0) continue;
    if (score >= Threshold(maximum, medal)) return medal;
  }
  return 0;
}

}  // namespace tiko

/*
 * Rates a score against whole-number shares of the chart's maximum. Medals and the artist's target
 * both get their limits from CeilShare, and without a positive maximum there is no medal and no
 * win over the artist.
 */
#include "profile/RunScoreRules.h"

#include <cmath>
#include <limits>

#include "base/Numbers.h"

namespace tiko {
namespace {

std::int32_t CeilShare(double ratio, std::int32_t maximum) {
  // Rounding up means a score must reach the full share: 0.85 of 1001 is 850.85, so 851 is needed.
  return CheckedToInt32(std::ceil(ratio * static_cast<double>(maximum)));
}

}  // namespace

std::int32_t RunScoreRules::Threshold(std::int32_t maximum, std::int32_t medal) {
  if (maximum <= 0) return std::numeric_limits<std::int32_t>::max();
  double ratio = medal == 4 ? 0.99 : medal == 3 ? 0.95 : medal == 2 ? 0.85 : 0.70;
  return CeilShare(ratio, maximum);
}

std::int32_t RunScoreRules::Medal(std::int32_t score, std::int32_t maximum, std::int32_t misses) {
  if (maximum <= 0) return 0;
  for (std::int32_t medal = 4; medal >= 1; --medal) {
    // A miss rules out only medal 4; 990 of 1000 with one miss still earns medal 3.
    if (medal == 4 && misses > 0) continue;
    if (score >= Threshold(maximum, medal)) return medal;
  }
  return 0;
}

double RunScoreRules::ArtistRatio(std::int32_t level) {
  if (level <= 0) return 0.88;
  if (level == 1) return 0.91;
  return 0.935;
}

std::int32_t RunScoreRules::ArtistTarget(std::int32_t maximum, std::int32_t level) {
  return maximum <= 0 ? 0 : CeilShare(ArtistRatio(level), maximum);
}

bool RunScoreRules::ArtistBeaten(std::int32_t score, std::int32_t maximum, std::int32_t level) {
  return maximum > 0 && score > ArtistTarget(maximum, level);
}

}  // namespace tiko

#pragma once
// The medal of a run measured against the chart's flawless score, and whether a run beat the
// artist's reference result. Stand-in for the run analysis rules of the core until they exist;
// same numbers.

#include <cstdint>

namespace tiko {

struct RunScoreRules {
  // Score needed for a medal: ceil(ratio × maximum), ratio 0.99 / 0.95 / 0.85 / 0.70 for medals
  // 4 / 3 / 2 / others; the largest int when there is no maximum.
  static std::int32_t Threshold(std::int32_t maximum, std::int32_t medal);
  // The best medal 4..1 whose threshold the score reaches (4 only without a miss); 0 when none.
  static std::int32_t Medal(std::int32_t score, std::int32_t maximum, std::int32_t misses);
  // The artist's share of the flawless score at a difficulty 0..3.
  static double ArtistRatio(std::int32_t level);
  static std::int32_t ArtistTarget(std::int32_t maximum, std::int32_t level);
  // Strictly above the artist's target.
  static bool ArtistBeaten(std::int32_t score, std::int32_t maximum, std::int32_t level);
};

}  // namespace tiko

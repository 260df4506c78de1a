/*
 * Computes streak rewards and encore scores, and converts streak days to and from text.
 */
#include "core/progression/BackstageRules.h"

#include <algorithm>

#include "base/Numbers.h"

namespace tiko {

int BackstageRules::DayReward(int days) {
  // Values below 1 count as day 1; day 8 gives d = 0 and pays 5 again.
  int d = (std::max(1, days) - 1) % 7;
  return d == 6 ? 50 : 5 * d + 5;
}

int BackstageRules::EncoreScore(int score) { return CheckedToInt32(RoundHalfAway(score * 1.25)); }

bool BackstageRules::Day(std::string_view text, DateTime& day) {
  auto parsed = TryParseDayKey(text);
  if (!parsed) return false;
  day = *parsed;
  return true;
}

std::string BackstageRules::DayKey(const DateTime& day) { return tiko::DayKey(day); }

}  // namespace tiko

#pragma once
// Prices of the backstage extras, the daily streak reward and the encore bonus.

#include <string>
#include <string_view>

#include "base/Time.h"

namespace tiko {

struct BackstageRules {
  static constexpr int EncoreCost = 75;
  static constexpr int VipCost = 40;
  static constexpr int RescueCost = 10;

  // V of the day's streak reward: days 1..7 pay 5, 10, 15, 20, 25, 30, 50, then the cycle repeats.
  static int DayReward(int days);
  // Score or experience of an encore: 1.25 times, halves away from zero; raises OverflowError when
  // the result leaves the 32-bit range.
  static int EncoreScore(int score);
  // Reads a streak day key: true only for text that is exactly "yyyy-MM-dd" of a real date; the
  // day comes back as midnight without a time zone.
  static bool Day(std::string_view text, DateTime& day);
  // The day's date as "yyyy-MM-dd".
  static std::string DayKey(const DateTime& day);
};

}  // namespace tiko

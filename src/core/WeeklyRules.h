#pragma once
// The three weekly goals and the clock of the game's week: a week begins on Monday 00:00 UTC and
// is named by that Monday's date.

#include <array>
#include <string>

#include "base/Time.h"

namespace tiko {

class TimeZone;

struct WeeklyRules {
  static constexpr int GoalCount = 3;
  // Goal 0 counts distinct songs, goal 1 distinct genres, goal 2 a run without a miss.
  static constexpr std::array<int, GoalCount> Targets = {3, 2, 1};
  static constexpr std::array<int, GoalCount> Coins = {15, 20, 25};
  static constexpr std::array<int, GoalCount> Xp = {80, 100, 120};
  static const std::array<std::string, GoalCount> Titles;
  static const std::array<std::string, GoalCount> Hints;

  // Monday 00:00 UTC of the week holding the moment, as a UTC value. A local moment is converted
  // to UTC through the zone first; one without a kind is taken as UTC.
  static DateTime Start(const DateTime& utc, const TimeZone& zone);
  // "yyyy-MM-dd" of Start.
  static std::string Key(const DateTime& utc, const TimeZone& zone);
};

}  // namespace tiko

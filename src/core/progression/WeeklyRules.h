#pragma once
// The three weekly goals and the clock of the game's week: a week begins on Monday 00:00 UTC and
// is named by that Monday's date.

#include <array>
#include <string>
#include <string_view>

#include "base/Time.h"

namespace tiko {

class TimeZone;

struct WeeklyRules {
  static constexpr int GoalCount = 3;
  // Goal 0 counts distinct songs, goal 1 distinct genres, goal 2 a run without a miss.
  static constexpr std::array<int, GoalCount> Targets = {3, 2, 1};
  static constexpr std::array<int, GoalCount> Coins = {15, 20, 25};
  static constexpr std::array<int, GoalCount> Xp = {80, 100, 120};
  static constexpr std::array<std::string_view, GoalCount> Titles = {"Drei Songs. Deine Woche.", "Über Genre-Grenzen",
                                                                     "Ein Song im vollen Flow"};
  static constexpr std::array<std::string_view, GoalCount> Hints = {
      "3 verschiedene Songs mit mindestens 50 % abschließen", "Songs aus 2 Genres mit mindestens 50 % abschließen",
      "Einen Song ohne verpasste Note abschließen"};

  // Monday 00:00 UTC of the week holding the moment, as a UTC value. A local moment is converted
  // to UTC through the zone first; one without a kind is taken as UTC.
  static DateTime Start(const DateTime& utc, const TimeZone& zone);
  // "yyyy-MM-dd" of Start.
  static std::string Key(const DateTime& utc, const TimeZone& zone);
};

}  // namespace tiko

/*
 * Holds the German goal texts, with the same index for the same goal in both arrays, and leaves
 * the week arithmetic to WeekStart and WeekKey.
 */
#include "core/WeeklyRules.h"

namespace tiko {

const std::array<std::string, WeeklyRules::GoalCount> WeeklyRules::Titles = {
    "Drei Songs. Deine Woche.", "Über Genre-Grenzen", "Ein Song im vollen Flow"};

// The 3 and 2 repeat Targets, so change both together.
const std::array<std::string, WeeklyRules::GoalCount> WeeklyRules::Hints = {
    "3 verschiedene Songs mit mindestens 50 % abschließen", "Songs aus 2 Genres mit mindestens 50 % abschließen",
    "Einen Song ohne verpasste Note abschließen"};

DateTime WeeklyRules::Start(const DateTime& utc, const TimeZone& zone) { return WeekStart(utc, zone); }

std::string WeeklyRules::Key(const DateTime& utc, const TimeZone& zone) { return WeekKey(utc, zone); }

}  // namespace tiko

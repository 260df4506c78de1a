/*
 * Checks the weekly goals and the date keys under which weekly and daily progress is filed. A
 * moment is converted to UTC first, and the Monday that begins its week then names the week. Day
 * keys are written and parsed in one strict form, so that a day has a single spelling.
 */
#include "core/progression/WeeklyRules.h"

#include <gtest/gtest.h>

#include "base/TimeZone.h"
#include "core/progression/BackstageRules.h"

namespace tiko {
namespace {

DateTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromParts(y, mo, d, h, mi, s, DateTimeKind::Utc);
}

// The static keeps the zone alive for the whole run; without it the returned reference would
// dangle.
const TimeZone& Berlin() {
  static auto zone = TimeZone::Find("Europe/Berlin");
  return *zone;
}

// The arrays run in parallel: index 0 of each belongs to the first goal. The hints repeat the
// targets as text, so changing a target means changing its hint too.
TEST(WeeklyRules, GoalTable) {
  EXPECT_EQ(WeeklyRules::Targets, (std::array<int, 3>{3, 2, 1}));
  EXPECT_EQ(WeeklyRules::Coins, (std::array<int, 3>{15, 20, 25}));
  EXPECT_EQ(WeeklyRules::Xp, (std::array<int, 3>{80, 100, 120}));
  EXPECT_EQ(WeeklyRules::Titles[0], "Drei Songs. Deine Woche.");
  EXPECT_EQ(WeeklyRules::Titles[1], "Über Genre-Grenzen");
  EXPECT_EQ(WeeklyRules::Titles[2], "Ein Song im vollen Flow");
  EXPECT_EQ(WeeklyRules::Hints[0], "3 verschiedene Songs mit mindestens 50 % abschließen");
  EXPECT_EQ(WeeklyRules::Hints[1], "Songs aus 2 Genres mit mindestens 50 % abschließen");
  EXPECT_EQ(WeeklyRules::Hints[2], "Einen Song ohne verpasste Note abschließen");
}

// The year in the key is that of the Monday: 1 January 2027 is a Friday, so its week is filed
// under 2026-12-28. The zone is used only for Local moments; Utc and Unspecified ones are taken as
// they stand.
TEST(WeeklyRules, KeysAcrossTheMondayBoundary) {
  const TimeZone& zone = Berlin();
  struct Case {
    DateTime moment;
    const char* key;
  };
  for (const auto& c : {
           Case{Utc(2026, 3, 2), "2026-03-02"},              // Monday 00:00
           Case{Utc(2026, 3, 4, 13, 5), "2026-03-02"},       // Wednesday
           Case{Utc(2026, 3, 8, 23, 59, 59), "2026-03-02"},  // Sunday 23:59:59
           Case{Utc(2026, 3, 9), "2026-03-09"},              // next Monday 00:00
           Case{DateTime::FromParts(2026, 3, 9, 0, 30, 0, DateTimeKind::Unspecified), "2026-03-09"},  // taken as UTC
           // Monday 00:30 in Berlin is Sunday 23:30 UTC: still the previous week.
           Case{DateTime::FromParts(2026, 3, 9, 0, 30, 0, DateTimeKind::Local), "2026-03-02"},
           Case{Utc(2027, 1, 1, 12), "2026-12-28"},  // 1 January in a week of the year before
           Case{Utc(2024, 12, 31), "2024-12-30"},
       }) {
    EXPECT_EQ(WeeklyRules::Key(c.moment, zone), c.key) << DayKey(c.moment);
  }
  // Start drops the time of day and returns midnight on Monday, marked as UTC.
  DateTime start = WeeklyRules::Start(Utc(2026, 3, 8, 23, 59), zone);
  EXPECT_EQ(start, Utc(2026, 3, 2));
  EXPECT_EQ(start.Kind(), DateTimeKind::Utc);
}

TEST(BackstageRules, DayKeys) {
  DateTime day;
  ASSERT_TRUE(BackstageRules::Day("2026-02-28", day));
  EXPECT_EQ(day, DateTime::FromParts(2026, 2, 28));
  EXPECT_EQ(day.Kind(), DateTimeKind::Unspecified);
  EXPECT_EQ(BackstageRules::DayKey(day), "2026-02-28");
  // The year is padded to four digits and the time is ignored, so a minute before midnight still
  // gives the same day.
  EXPECT_EQ(BackstageRules::DayKey(DateTime::FromParts(7, 1, 9, 23, 59, 0, DateTimeKind::Utc)), "0007-01-09");
  // 2026 is no leap year, so its 29 February is refused even though the form is right. Missing
  // zeros, surrounding blanks, a trailing line break and full-width digits are refused as well.
  for (const char* text : {"2026-02-29", "2026-2-28", "2026-02-28 ", " 2026-02-28", "2026-02-28\n", "28.02.2026",
                           "2026-02-28T00:00", "", "０２０２６-02-28"}) {
    // Starts each case from a known date, which shows that a failed parse leaves the caller's
    // value as it was.
    DateTime untouched = DateTime::FromParts(2000, 1, 1);
    EXPECT_FALSE(BackstageRules::Day(text, untouched)) << text;
    EXPECT_EQ(untouched, DateTime::FromParts(2000, 1, 1));
  }
}

}  // namespace
}  // namespace tiko

/*
 * Checks the calendar side of the profile: seasons, weekly goals and streak rescue. The rule tests
 * call pure functions with fixed dates, while the profile tests feed finished runs through the
 * credit methods and read back both the run and the stored state. A run's own date selects its
 * week or season, and entering a newer period clears the old progress. An older date never moves
 * the stored period back. Rewards are remembered once paid, so the order of runs within a test
 * decides which one receives them.
 */
#include <gtest/gtest.h>

#include "base/TimeZone.h"
#include "core/catalog/Song.h"
#include "core/progression/WeeklyRules.h"
#include "profile/ProfileTestClock.h"
#include "profile/ProfileTestData.h"
#include "profile/SeasonRules.h"
#include "profile/TikoRun.h"

namespace tiko {
namespace {

using test::ProfileAt;

// Marks the value as UTC, because week and season borders fall at midnight UTC.
DateTime Utc(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
  return DateTime::FromParts(y, m, d, h, min, s, DateTimeKind::Utc);
}

// Builds a run that counts towards the weekly song goal. The single miss keeps it from being
// flawless, so that goal isn't met by accident.
TikoRun FinishedRun(std::string song, std::string genre, std::string date = "2026-11-18T12:00:00.0000000Z") {
  TikoRun run;
  // The id has to be built before song and date are moved from below.
  run.id = "run-" + song + "-" + date;
  run.song = std::move(song);
  run.genreId = std::move(genre);
  run.date = std::move(date);
  run.accuracy = 80;
  run.perfect = 10;
  run.misses = 1;
  return run;
}

// Season 1 begins on 9 November 2026 and lasts 28 days, so season 2 begins on 7 December. Earlier
// dates count as season 1, and a part day counts as a whole one: an hour before the end, one day
// is left.
TEST(SeasonRules, NumbersNamesAndDaysLeft) {
  EXPECT_EQ(SeasonRules::Number(Utc(2026, 11, 8)), 1);
  EXPECT_EQ(SeasonRules::Number(Utc(2026, 11, 9)), 1);
  EXPECT_EQ(SeasonRules::Number(Utc(2026, 12, 6, 23, 59, 59)), 1);
  EXPECT_EQ(SeasonRules::Number(Utc(2026, 12, 7)), 2);
  EXPECT_EQ(SeasonRules::Number(Utc(2000, 1, 1)), 1);
  EXPECT_EQ(SeasonRules::Name(1), "Goldene Nächte");
  EXPECT_EQ(SeasonRules::Name(2), "Neon-Regen");
  // Names repeat, so season 7 shares the name of season 1. A number below 1 falls back to the
  // first name.
  EXPECT_EQ(SeasonRules::Name(7), "Goldene Nächte");
  EXPECT_EQ(SeasonRules::Name(-4), "Goldene Nächte");
  EXPECT_EQ(SeasonRules::Start(2), Utc(2026, 12, 7));
  EXPECT_EQ(SeasonRules::End(1), Utc(2026, 12, 7));
  EXPECT_EQ(SeasonRules::DaysLeft(Utc(2026, 11, 9)), 28);
  EXPECT_EQ(SeasonRules::DaysLeft(Utc(2026, 12, 6, 23)), 1);
}

TEST(SeasonRules, TiersAndRewards) {
  struct Case {
    int points, tier;
  } cases[] = {{-5, 0}, {99, 0}, {100, 1}, {5000, 30}};
  for (const Case& c : cases) EXPECT_EQ(SeasonRules::Tier(c.points), c.tier) << c.points;
  EXPECT_EQ(SeasonRules::RewardV(1), 10);
  EXPECT_EQ(SeasonRules::RewardV(5), 30);
  // Tier 10 pays no V because its reward is a room, as its label shows.
  EXPECT_EQ(SeasonRules::RewardV(10), 0);
  EXPECT_EQ(SeasonRules::RewardV(25), 70);
  EXPECT_EQ(SeasonRules::RoomFallbackV(30), 100);
  EXPECT_EQ(SeasonRules::TotalV(), 450);
  EXPECT_EQ(SeasonRules::RewardLabel(5), "+30 V");
  EXPECT_TRUE(SeasonRules::RewardLabel(10).starts_with("Hörraum „"));
}

TEST(SeasonRules, RunAndRadioPoints) {
  TikoRun gig = FinishedRun("tages-gig", "");
  gig.medal = 3;
  gig.weeklyGoalsDone = 2;
  EXPECT_EQ(SeasonRules::RunPoints(&gig, true), 115);
  // Aborting cancels the points entirely, medal and weekly goals included.
  gig.aborted = true;
  EXPECT_EQ(SeasonRules::RunPoints(&gig, true), 0);
  EXPECT_EQ(SeasonRules::RunPoints(nullptr, false), 0);
  TikoRun run = FinishedRun("ketra-lom", "pop");
  run.weeklyV = 15;
  EXPECT_EQ(SeasonRules::RunPoints(&run, false), 30 + 20);
  EXPECT_EQ(SeasonRules::RadioPoints(20), 120);
  EXPECT_EQ(SeasonRules::RadioPoints(-3), 0);
  // The largest 32-bit value has to land on the same 120 limit and not wrap around.
  EXPECT_EQ(SeasonRules::RadioPoints(2147483647), 120);
}

TEST(SeasonWeekRules, DaysLeftToMonday) {
  EXPECT_EQ(SeasonWeekRules::DaysLeft(Utc(2026, 11, 16)), 7);
  EXPECT_EQ(SeasonWeekRules::DaysLeft(Utc(2026, 11, 22, 23, 59, 59)), 1);
  // Wednesday noon is four and a half days before Monday midnight, which rounds up to 5.
  EXPECT_EQ(SeasonWeekRules::DaysLeft(Utc(2026, 11, 18, 12)), 5);
}

TEST(Weekly, WeekTurnsOverOnMondayMidnightUtc) {
  ProfileAt at;
  EXPECT_TRUE(at.profile.EnsureWeekly(Utc(2026, 11, 22, 23, 59, 59)));
  EXPECT_EQ(at.profile.weekly.week, "2026-11-16");
  at.profile.weekly.songs = {"a"};
  EXPECT_TRUE(at.profile.EnsureWeekly(Utc(2026, 11, 23)));
  EXPECT_EQ(at.profile.weekly.week, "2026-11-23");
  EXPECT_TRUE(at.profile.weekly.songs.empty());
  // A moment from the previous week is refused, so a clock set back can't reopen that week or wipe
  // the current one.
  EXPECT_FALSE(at.profile.EnsureWeekly(Utc(2026, 11, 22, 23, 59, 59)));
  EXPECT_EQ(at.profile.weekly.week, "2026-11-23");
  // A stored week that isn't a real date can't be compared, so it is replaced even by an earlier
  // one. 1 November 2026 is a Sunday, and its week began on Monday 26 October.
  at.profile.weekly.week = "2026-13-40";
  EXPECT_TRUE(at.profile.EnsureWeekly(Utc(2026, 11, 1)));
  EXPECT_EQ(at.profile.weekly.week, "2026-10-26");
}

TEST(Weekly, ARunIsCountedInTheUtcWeekOfItsMoment) {
  ProfileAt at;
  // Monday 00:30 in a zone one hour east is still Sunday in UTC.
  TikoRun run = FinishedRun("a", "pop", "2026-11-23T00:30:00.0000000+01:00");
  at.profile.CreditWeeklyProgress(run);
  EXPECT_EQ(at.profile.weekly.week, "2026-11-16");
  TikoRun monday = FinishedRun("b", "pop", "2026-11-23T00:00:00.0000000Z");
  at.profile.CreditWeeklyProgress(monday);
  EXPECT_EQ(at.profile.weekly.week, "2026-11-23");
  // The later run opened a new week, so the song from Sunday is gone.
  EXPECT_EQ(at.profile.weekly.songs, std::vector<std::string>{"b"});
}

TEST(Season, TheLastSecondOfASeasonAndTheFirstOfTheNext) {
  ProfileAt at;
  std::vector<std::string> why;
  TikoRun last = FinishedRun("a", "pop", "2026-12-06T23:59:59.9999999Z");
  at.profile.CreditSeason(last, 150, why);
  EXPECT_EQ(at.profile.seasonPass.season, 1);
  // The 150 points passed in gain 20 for the first run of the day.
  EXPECT_EQ(at.profile.seasonPass.points, 170);
  TikoRun first = FinishedRun("b", "pop", "2026-12-07T00:00:00.0000000Z");
  at.profile.CreditSeason(first, 150, why);
  EXPECT_EQ(at.profile.seasonPass.season, 2);
  // Again 170 and not 340: the new season starts from zero, and the new day earns its own 20.
  EXPECT_EQ(at.profile.seasonPass.points, 170);
  EXPECT_EQ(at.profile.seasonPass.tiers, std::vector<std::int32_t>{1});
  EXPECT_EQ(first.seasonTier, 1);
}

// The goal needs three different songs, so the third run gets 15 V and 80 XP and the fourth gets
// nothing. The XP is also added to the run's own total.
TEST(Weekly, ThirdSongPaysGoalZeroOnce) {
  ProfileAt at;
  const char* songs[] = {"a", "b", "c", "d"};
  std::vector<int> weeklyV;
  for (const char* song : songs) {
    TikoRun run = FinishedRun(song, "pop");
    at.profile.CreditWeeklyProgress(run);
    weeklyV.push_back(run.weeklyV);
    if (std::string(song) == "c") {
      EXPECT_EQ(run.weeklyXp, 80);
      EXPECT_EQ(run.xp, 80);
      EXPECT_EQ(run.weeklySummary, "Drei Songs. Deine Woche.");
    }
  }
  EXPECT_EQ(weeklyV, (std::vector<int>{0, 0, 15, 0}));
  TikoRun nextWeek = FinishedRun("a", "pop", "2026-11-23T00:00:00.0000000Z");
  at.profile.CreditWeeklyProgress(nextWeek);
  EXPECT_EQ(at.profile.weekly.songs, std::vector<std::string>{"a"});
}

TEST(Weekly, RunsThatCountForNoGoalStillResetTheirFields) {
  TikoRun base = FinishedRun("ketra-lom", "pop");
  // Starts from six copies of a run that would count and breaks one condition in each, so a
  // failure points at a single rule.
  std::vector<TikoRun> runs(6, base);
  runs[0].song = "live-radio";
  runs[1].song = "tages-gig";
  runs[2].genreId.clear();
  runs[3].aborted = true;
  runs[4].accuracy = 49.9;
  runs[5].perfect = 0;
  for (TikoRun& run : runs) {
    ProfileAt at;
    // Stale values show that the fields are reset even when the run is turned away.
    run.weeklyV = 99;
    run.weeklySummary = "alt";
    at.profile.CreditWeeklyProgress(run);
    EXPECT_EQ(run.weeklyV, 0);
    EXPECT_EQ(run.weeklySummary, "");
    EXPECT_TRUE(at.profile.weekly.songs.empty());
  }
}

TEST(Weekly, GigCountsItsThreeSongsAndGenres) {
  ProfileAt at;
  TikoRun gig = FinishedRun("tages-gig", "");
  // Without misses the gig also meets the flawless goal, so one run can complete all three goals.
  gig.misses = 0;
  Song a = test::MakeSong("a"), b = test::MakeSong("b"), c = test::MakeSong("c");
  a.genreId = "pop";
  // This song has its genre set by name and not by id; the name has to be counted in place of the
  // id.
  b.genre = "Rock";
  at.profile.CreditWeeklyGigProgress(gig, {a, b, c});
  EXPECT_EQ(at.profile.weekly.songs, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(at.profile.weekly.genres, (std::vector<std::string>{"pop", "Rock"}));
  EXPECT_EQ(gig.weeklyGoalsDone, 3);
  EXPECT_EQ(gig.weeklyV, 15 + 20 + 25);
  EXPECT_EQ(gig.weeklyXp, 80 + 100 + 120);
}

TEST(Weekly, RadioTaskAndWeekBonus) {
  ProfileAt at;
  std::vector<std::string> why;
  DateTime now = Utc(2026, 11, 18, 12);
  EXPECT_EQ(at.profile.CreditWeekRadio(179, now, why), 0);
  EXPECT_EQ(at.profile.CreditWeekBonus(why), 0);
  // 179 plus 1 reaches the target of 180, so this call pays. Later radio time adds nothing, and
  // calls that pay nothing leave no line in why.
  EXPECT_EQ(at.profile.CreditWeekRadio(1, now, why), 40);
  EXPECT_EQ(at.profile.CreditWeekRadio(100, now, why), 0);
  EXPECT_EQ(why, std::vector<std::string>{"Radio-Aufgabe der Woche +40 SP"});
  // Meets the three goals by hand, without playing runs. The radio task is already finished above.
  at.profile.weekly.songs = {"a", "b", "c"};
  at.profile.weekly.genres = {"x", "y"};
  at.profile.weekly.flawless = true;
  EXPECT_TRUE(at.profile.WeekAllDone());
  EXPECT_EQ(at.profile.CreditWeekBonus(why), 20);
  EXPECT_TRUE(at.profile.weekly.bonusPaid);
  EXPECT_EQ(at.profile.CreditWeekBonus(why), 0);
  EXPECT_EQ(why.back(), "Wochenbonus +20 V");
}

// The first run earns 45 + 20 = 65 points and the second 45. Their sum of 110 passes 100, so tier
// 1 is credited to the second run.
TEST(Season, FirstRunOfTheDayEarnsTwentyMore) {
  ProfileAt at;
  std::vector<std::string> why;
  TikoRun first = FinishedRun("a", "pop");
  at.profile.CreditSeason(first, 45, why);
  EXPECT_EQ(first.seasonPoints, 65);
  TikoRun second = FinishedRun("b", "pop");
  at.profile.CreditSeason(second, 45, why);
  EXPECT_EQ(second.seasonPoints, 45);
  EXPECT_EQ(at.profile.seasonPass.points, 110);
  EXPECT_EQ(at.profile.seasonPass.season, 1);
  EXPECT_EQ(second.seasonTier, 1);
  EXPECT_TRUE(second.seasonUp);
  EXPECT_EQ(why, std::vector<std::string>{"Season-Stufe 1 +10 V"});
}

TEST(Season, TierTenGivesTheRoomOrItsFallback) {
  for (bool owned : {false, true}) {
    ProfileAt at;
    at.profile.seasonPass = {1, 950, {1, 2, 3, 4, 5, 6, 7, 8, 9}};
    // Marks the day's first-run bonus as already taken. Otherwise the total would be 1030 and not
    // 1010.
    at.profile.Mark("season-day:2026-11-18");
    if (owned) at.profile.unlockedRooms = {"buehne"};
    std::vector<std::string> why;
    TikoRun run = FinishedRun("a", "pop");
    std::int32_t v = at.profile.CreditSeason(run, 60, why);
    EXPECT_EQ(at.profile.seasonPass.points, 1010);
    // The return value is V, not points. An owned room is replaced by 60 V, which merely happens
    // to equal the points passed in; a new room pays no V.
    EXPECT_EQ(v, owned ? 60 : 0);
    EXPECT_TRUE(at.profile.OwnsRoom("buehne"));
    ASSERT_EQ(why.size(), 1u);
    EXPECT_EQ(why[0].starts_with("Season-Stufe 10"), true);
  }
}

TEST(Season, NewSeasonStartsAgainAndAnOlderClockChangesNothing) {
  ProfileAt at;
  at.profile.seasonPass = {1, 2500, {1, 2}};
  // Asking for a date in the next season is enough to switch to it, which drops the points and the
  // paid tiers.
  EXPECT_EQ(at.profile.Season(Utc(2026, 12, 7)).season, 2);
  EXPECT_EQ(at.profile.seasonPass.points, 0);
  EXPECT_TRUE(at.profile.seasonPass.tiers.empty());
  std::vector<std::string> why;
  TikoRun old = FinishedRun("a", "pop", "2026-12-06T23:59:59.0000000Z");
  // The run belongs to season 1 while the profile is already in season 2, so it earns nothing and
  // leaves the pass alone.
  EXPECT_EQ(at.profile.CreditSeason(old, 45, why), 0);
  EXPECT_EQ(old.seasonPoints, 0);
  EXPECT_EQ(at.profile.Season(Utc(2026, 11, 20)).season, 2);
}

// Exactly one day, the 17th, was missed. The rescue costs 10 V and fills that gap, so playing
// today continues the streak from 4 to 5 and earns the five-day reward of 25.
TEST(StreakRescue, BeforePlayingMovesTheLastDayToYesterday) {
  ProfileAt at;
  at.profile.lastPlayedDay = "2026-11-16";
  at.profile.streakDays = 4;
  DateTime today = DateTime::FromParts(2026, 11, 18);
  EXPECT_TRUE(at.profile.CanRescue(today));
  EXPECT_TRUE(at.profile.RescueStreak(today, false));
  EXPECT_EQ(at.profile.vBalance, 20);
  EXPECT_EQ(at.profile.lastPlayedDay, "2026-11-17");
  EXPECT_FALSE(at.profile.CanRescue(today));
  EXPECT_EQ(at.profile.RecordDay(today), 25);
  EXPECT_EQ(at.profile.streakDays, 5);
}

TEST(StreakRescue, AfterPlayingMendsTheStreakAndPaysTheDifference) {
  ProfileAt at;
  at.profile.lastPlayedDay = "2026-11-16";
  at.profile.streakDays = 4;
  DateTime today = DateTime::FromParts(2026, 11, 18);
  // Playing first breaks the streak: it restarts at 1 and pays 5, while the lost 4 days are
  // remembered for a later rescue.
  EXPECT_EQ(at.profile.RecordDay(today), 5);
  EXPECT_EQ(at.profile.streakDays, 1);
  EXPECT_EQ(at.profile.rescuePreviousDays, 4);
  std::int32_t before = at.profile.vBalance;
  EXPECT_TRUE(at.profile.RescueStreak(today, false));
  EXPECT_EQ(at.profile.streakDays, 5);
  // The rescue costs 10 and pays the 25 due for five days less the 5 already received, a net gain
  // of 10. The balance is read after RecordDay so that this sum covers the rescue alone.
  EXPECT_EQ(at.profile.vBalance, before - 10 + 25 - 5);
  EXPECT_EQ(at.profile.rescueDay, "");
  EXPECT_FALSE(at.profile.RescueStreak(today, false));
}

TEST(StreakRescue, RefusedWithoutVOrOutsideTheGap) {
  ProfileAt at;
  // With the 15th as last day, two days are missing, and a rescue covers one.
  at.profile.lastPlayedDay = "2026-11-15";
  at.profile.streakDays = 4;
  EXPECT_FALSE(at.profile.CanRescue(DateTime::FromParts(2026, 11, 18)));
  at.profile.lastPlayedDay = "2026-11-16";
  // One V short of the price of 10. The refusal must leave the last played day unchanged.
  at.profile.vBalance = 9;
  EXPECT_FALSE(at.profile.RescueStreak(DateTime::FromParts(2026, 11, 18), false));
  EXPECT_EQ(at.profile.lastPlayedDay, "2026-11-16");
}

}  // namespace
}  // namespace tiko

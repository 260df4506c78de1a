// Weekly goals, the week bonus, the season pass and the streak rescue.

#include <algorithm>

#include "base/Clock.h"
#include "base/Numbers.h"
#include "core/catalog/Song.h"
#include "core/progression/BackstageRules.h"
#include "core/progression/WeeklyRules.h"
#include "profile/SeasonRules.h"
#include "profile/TextLists.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// The first operand is widened to 64 bits, which makes both additions 64-bit; three large 32-bit
// counts cannot overflow.
bool HasHits(const TikoRun& run) { return std::int64_t{run.perfectPlus} + run.perfect + run.good > 0; }

DateTime ToUtc(const DateTime& value, const TimeZone& zone) {
  return value.Kind() == DateTimeKind::Utc ? value : value.ToUniversalTime(zone);
}

// Runs before any refusal in the weekly credit methods, so a run that earns nothing does not keep
// numbers from an earlier crediting.
void ResetWeeklyFields(TikoRun& run) {
  run.weeklySummary.clear();
  run.weeklyV = 0;
  run.weeklyXp = 0;
  run.weeklyGoalsDone = 0;
}

// Pays every goal that the run completed this week (its songs and genres are counted already).
void PayWeeklyGoals(TikoProfile& profile, TikoRun& run) {
  // The flag is only ever set here and holds until the week's progress is replaced; a later run
  // with misses does not take it away.
  if (run.misses == 0 && run.revives == 0) profile.weekly.flawless = true;
  std::vector<std::string> reached;
  for (std::int32_t goal = 0; goal < WeeklyRules::GoalCount; ++goal) {
    std::size_t g = static_cast<std::size_t>(goal);
    if (profile.weekly.Count(goal) < WeeklyRules::Targets[g]) continue;
    // The target is tested first, so an unreached goal does not use up its ledger key. The key
    // holds week and goal number, and a goal whose key Mark refuses is not paid again.
    if (!profile.Mark("week:" + profile.weekly.week + ":" + std::to_string(goal))) continue;
    run.weeklyV = CheckedAdd(run.weeklyV, WeeklyRules::Coins[g]);
    run.weeklyXp = CheckedAdd(run.weeklyXp, WeeklyRules::Xp[g]);
    run.weeklyGoalsDone = CheckedAdd(run.weeklyGoalsDone, 1);
    reached.emplace_back(WeeklyRules::Titles[g]);
  }
  run.weeklySummary = JoinTexts(reached, " · ");
  // The goal experience goes straight into run.xp, while weeklyV is only recorded on the run and
  // not added to the balance here.
  run.xp = CheckedAdd(run.xp, run.weeklyXp);
}

}  // namespace

// Makes the stored week match the given time and tells whether progress may be counted for it.
// Callers must stop on false, because the stored progress then belongs to a later week.
bool TikoProfile::EnsureWeekly(const DateTime& utc) {
  PrepareWeekly();
  std::string key = WeeklyRules::Key(utc, TimeSource().Zone());
  // A week key that cannot be read as a day is dropped first; otherwise the text comparison below
  // could refuse every new week.
  if (!weekly.week.empty() && !TryParseDayKey(weekly.week)) weekly = TikoWeeklyProgress{};
  if (!weekly.week.empty() && key < weekly.week) return false;
  // A new week replaces the whole progress, so songs, genres, the flawless flag and the radio
  // state start again together.
  if (weekly.week != key) {
    weekly = TikoWeeklyProgress{};
    weekly.week = key;
  }
  return true;
}

void TikoProfile::CreditWeeklyProgress(TikoRun& run) {
  ResetWeeklyFields(run);
  if (run.aborted || run.genreId.empty() || run.song == "tages-gig" || run.song == "live-radio") return;
  // Written as a negated comparison so that a NaN accuracy is refused too; 50 counts, 49.9 does
  // not.
  if (!(run.accuracy >= 50) || !HasHits(run)) return;
  auto date = TryParseRoundTrip(run.date, TimeSource().Zone());
  if (!date || !EnsureWeekly(*date)) return;
  // Song and genre must be entered before the goals are paid, since Count reads these lists.
  // Repeating a song in the same week adds nothing.
  AppendOnce(weekly.songs, run.song);
  AppendOnce(weekly.genres, run.genreId);
  PayWeeklyGoals(*this, run);
}

void TikoProfile::CreditWeeklyGigProgress(TikoRun& run, const std::vector<Song>& songs) {
  ResetWeeklyFields(run);
  // Only a gig of exactly three songs counts; its accuracy and hits are judged for the run as a
  // whole.
  if (songs.size() != 3 || run.aborted || !(run.accuracy >= 50) || !HasHits(run)) return;
  auto date = TryParseRoundTrip(run.date, TimeSource().Zone());
  if (!date || !EnsureWeekly(*date)) return;
  for (const Song& song : songs) {
    AppendOnce(weekly.songs, song.id);
    // A song without a genre id is counted under its genre text, so it still adds to the genre
    // goal.
    AppendOnce(weekly.genres, song.genreId.empty() ? song.genre : song.genreId);
  }
  PayWeeklyGoals(*this, run);
}

std::int32_t TikoProfile::CreditWeekRadio(double seconds, const DateTime& utc, std::vector<std::string>& why) {
  if (!(seconds > 0) || !IsFinite(seconds) || !EnsureWeekly(utc)) return 0;
  // Time is added before the paid check, so listening goes on being counted after the reward.
  // Points are returned once, when the total first reaches the target.
  weekly.radioSeconds += seconds;
  if (weekly.radioPaid || weekly.radioSeconds < SeasonWeekRules::RadioSeconds) return 0;
  weekly.radioPaid = true;
  why.push_back("Radio-Aufgabe der Woche +" + std::to_string(SeasonWeekRules::RadioPoints) + " SP");
  return SeasonWeekRules::RadioPoints;
}

std::int32_t TikoProfile::CreditWeekBonus(std::vector<std::string>& why) {
  // WeekAllDone must come before Mark, or an unfinished week would use up its bonus key. The V is
  // returned to the caller and not booked here.
  if (weekly.week.empty() || !WeekAllDone() || !Mark("week:" + weekly.week + ":all")) return 0;
  weekly.bonusPaid = true;
  why.push_back("Wochenbonus +" + std::to_string(SeasonWeekRules::BonusV) + " V");
  return SeasonWeekRules::BonusV;
}

bool TikoProfile::WeekGoalDone(std::int32_t goal) const {
  // The range check protects the index into Targets; an unknown goal number simply counts as not
  // done.
  if (goal < 0 || goal >= WeeklyRules::GoalCount) return false;
  return weekly.Count(goal) >= WeeklyRules::Targets[static_cast<std::size_t>(goal)];
}

bool TikoProfile::WeekAllDone() const {
  // The radio task has no goal number, so its paid flag stands in for it as the fourth condition.
  return WeekGoalDone(0) && WeekGoalDone(1) && WeekGoalDone(2) && weekly.radioPaid;
}

TikoSeasonProgress& TikoProfile::Season(const DateTime& utc) {
  // Moving to a newer season discards the points and the rewarded tiers of the old one.
  std::int32_t number = SeasonRules::Number(utc);
  // A stored season later than the clock's (the clock went back) stays as it is.
  if (seasonPass.season < number) seasonPass = TikoSeasonProgress{number, 0, {}};
  return seasonPass;
}

std::int32_t TikoProfile::CreditSeason(TikoRun& run, std::int32_t points, std::vector<std::string>& why) {
  run.seasonPoints = 0;
  run.seasonTier = 0;
  run.seasonUp = false;
  if (points <= 0) return 0;
  auto date = TryParseRoundTrip(run.date, TimeSource().Zone());
  if (!date) return 0;
  DateTime utc = ToUtc(*date, TimeSource().Zone());
  TikoSeasonProgress& pass = Season(utc);
  // With a later season stored, the run earns nothing. This stands before Mark so that the
  // first-of-day bonus is not used up for a run without credit.
  if (pass.season != SeasonRules::Number(utc)) return 0;
  // The day is taken from the UTC time, so the bonus day changes at UTC midnight and not at local
  // midnight.
  bool firstOfDay = Mark("season-day:" + DayKey(utc));
  std::int32_t gained = firstOfDay ? CheckedAdd(points, SeasonRules::FirstOfDay) : points;
  std::int32_t before = SeasonRules::Tier(pass.points);
  pass.points = CheckedAdd(pass.points, gained);
  std::int32_t after = SeasonRules::Tier(pass.points);
  run.seasonPoints = gained;
  run.seasonTier = after;
  run.seasonUp = before < after;
  std::int32_t sum = 0;
  // One run can cross several tiers: going from tier 2 to tier 4 visits 3 and 4, each with its own
  // reward.
  for (std::int32_t tier = before + 1; tier <= after; ++tier) {
    if (std::find(pass.tiers.begin(), pass.tiers.end(), tier) != pass.tiers.end()) continue;
    pass.tiers.push_back(tier);
    std::string_view room = SeasonRules::RewardRoom(tier);
    std::int32_t v = SeasonRules::RewardV(tier);
    if (!room.empty()) {
      // A room tier unlocks the room and adds no V. If the player already owns the room, the
      // fallback amount is paid instead.
      if (!OwnsRoom(room)) {
        unlockedRooms.emplace_back(room);
        const ListeningRoom* found = TikoListeningRooms::Find(room);
        why.push_back("Season-Stufe " + std::to_string(tier) + ": Hörraum „" +
                      (found ? found->Name : std::string(room)) + "“");
        continue;
      }
      v = SeasonRules::RoomFallbackV(tier);
    }
    why.push_back("Season-Stufe " + std::to_string(tier) + " +" + std::to_string(v) + " V");
    sum = CheckedAdd(sum, v);
  }
  // Holds only the V rewards of the new tiers; vBalance is left to the caller.
  return sum;
}

bool TikoProfile::CanRescue(const DateTime& today) const {
  std::string todayKey = BackstageRules::DayKey(today);
  DateTime last;
  if (Marked("streak-rescue:" + todayKey) || !BackstageRules::Day(lastPlayedDay, last)) return false;
  std::int64_t gap = WholeDaysBetween(last, today);
  // A gap of 2 means exactly one missed day: last played Monday, today Wednesday. A gap of 1 has
  // nothing to rescue, and 3 or more is too late.
  if (gap == 2) return streakDays > 0;
  if (gap != 0) return false;
  // After playing today the gap is 0, so the rescue depends on the streak length remembered for
  // this same day.
  return rescueDay == todayKey && rescuePreviousDays > 0;
}

bool TikoProfile::RescueStreak(const DateTime& today, bool persist) {
  if (ArenaAvailableV() < BackstageRules::RescueCost || !CanRescue(today)) return false;
  std::string todayKey = BackstageRules::DayKey(today);
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, BackstageRules::RescueCost);
        // CanRescue has already refused a marked day, so the result of Mark needs no check.
        Mark("streak-rescue:" + todayKey);
        if (lastPlayedDay == todayKey) {
          // Today's play joins the old streak: 6 remembered days become 7, and the balance gains
          // DayReward(7) minus 5.
          streakDays = CheckedAdd(rescuePreviousDays, 1);
          // Today's play was already paid the first day's 5 V.
          vBalance = CheckedAdd(vBalance, CheckedSub(BackstageRules::DayReward(streakDays), 5));
        } else {
          // Not played yet today: yesterday is filled in as the last played day and streakDays
          // stays, so the missed day no longer shows as a gap.
          lastPlayedDay = BackstageRules::DayKey(today.AddDays(-1));
        }
        // The remembered streak is used up, so it cannot be restored a second time.
        rescueDay.clear();
        rescuePreviousDays = 0;
      },
      persist);
}

}  // namespace tiko

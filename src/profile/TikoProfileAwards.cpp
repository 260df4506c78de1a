// Run crediting: medal, experience, V, weekly goals, season points, trophies, chapters and the daily
// streak, each paid once through the once-ledger, all or nothing.

#include <algorithm>

#include "base/Clock.h"
#include "base/Numbers.h"
#include "core/progression/BackstageRules.h"
#include "core/progression/CurrencyRules.h"
#include "core/progression/Progression.h"
#include "core/session/ArtistChallenge.h"
#include "core/session/ScoreChase.h"
#include "profile/RecordKey.h"
#include "profile/SeasonRules.h"
#include "profile/TextLists.h"
#include "profile/TikoProfile.h"
#include "profile/TikoProfileSnapshot.h"

namespace tiko {
namespace {

// Turns a finished run into lasting profile changes. The entry points wrap their work in the
// snapshot guard, turn away runs already in the ledger, work out medal and experience, and then
// store the record, pay V and save. The order matters: earlier bests are read before StoreRecord
// raises them, and the starting level before xp grows. One-time payments ask Mark for a ledger key
// and pay when the key was new, so changing a key's text would let it pay again.
constexpr std::size_t kKeptRuns = 30;
constexpr std::string_view kRadioSong = "live-radio";

// True means there is nothing to pay. Aborted runs and runs without an id count too, since an
// empty id could not tell one run from the next in the ledger.
bool Credited(const TikoProfile& profile, const TikoRun& run) {
  return run.aborted || run.id.empty() || profile.Marked(run.id);
}

// At least one hit is required, so a run with no notes at all is not flawless. The sum is widened
// to 64 bits because the three counters together could pass the 32-bit range.
bool CountsFlawless(const TikoRun& run) {
  return run.misses == 0 && std::int64_t{run.perfectPlus} + run.perfect + run.good > 0;
}

// The run's best on its key rises; its exact record keeps the better medal and counts the clean run.
void StoreRecord(TikoProfile& profile, const TikoRun& run, std::int32_t earlierMedal) {
  profile.RecordMemory(run.key, run.score, run.accuracy, run.combo);
  // RecordMemory has just created the record if it was missing, so the pointer is not null here.
  TikoRecord* record = profile.ExactBest(run.key);
  // The record's own medal is not read, so the caller must pass an earlier medal that already
  // covers it.
  record->medal = std::max(earlierMedal, run.medal);
  if (CountsFlawless(run)) record->flawless = CheckedAdd(record->flawless, 1);
}

// The run joins the ledger in the same step that stores it in the history.
void StoreRun(TikoProfile& profile, const TikoRun& run) {
  profile.Mark(run.id);
  // The newest run goes to the front, so the resize drops the oldest. Its id stays in the ledger
  // and still blocks a second credit.
  profile.runs.insert(profile.runs.begin(), run);
  if (profile.runs.size() > kKeptRuns) profile.runs.resize(kKeptRuns);
}

// V for each level reached between the two levels that was not paid before.
std::int32_t LevelRewards(TikoProfile& profile, std::int32_t fromLevel, std::vector<std::string>* reasons) {
  std::int32_t sum = 0;
  // Level() must already reflect the new experience. Going from level 4 to 6 visits 5 and 6;
  // without a level-up the loop does not run.
  for (std::int32_t level = fromLevel + 1; level <= profile.Level(); ++level) {
    if (!profile.Mark("v:level:" + std::to_string(level))) continue;
    std::int32_t reward = CurrencyRules::LevelReward(level);
    sum = CheckedAdd(sum, reward);
    if (reasons) reasons->push_back("Level " + std::to_string(level) + " +" + std::to_string(reward) + " V");
  }
  return sum;
}

std::int32_t AwardSongRun(TikoProfile& profile, TikoRun& run, bool persist) {
  if (Credited(profile, run)) return 0;
  std::int32_t fromLevel = profile.Level();
  std::optional<TikoRecord> best = profile.Best(run.key);
  std::int32_t bestMedal = best ? best->medal : 0;
  // The score decides the medal when the maximum score is known; otherwise accuracy does.
  run.medal = run.maxScore > 0 ? ScoreChase::Medal(run.score, run.maxScore, run.misses)
                               : Progression::Medal(run.accuracy, run.misses);
  // A normal run is a first clear while no non-encore record of the song and difficulty has an
  // accuracy above 0, in either mode. An encore looks for an earlier encore record instead.
  bool firstClear = run.encore ? !best : profile.SongBest(run.song, run.difficulty) <= 0;
  std::int32_t previousMedal = run.encore ? bestMedal : profile.SongMedal(run.song, run.difficulty);
  run.xp = Progression::Reward(run.accuracy, firstClear, previousMedal, run.medal);
  if (run.encore) run.xp = BackstageRules::EncoreScore(run.xp);
  // The record gets bestMedal, not previousMedal: the latter spans both modes for a normal run and
  // would carry an arcade medal into a full record.
  StoreRecord(profile, run, bestMedal);
  // Needs the stored record, because the clear just made may be the third starter song that opens
  // the extra one.
  profile.RememberChapter();
  profile.CreditWeeklyProgress(run);
  // Must come before CreditRun, which compares fromLevel with the level that xp now gives.
  profile.xp = CheckedAdd(profile.xp, run.xp);
  profile.CreditRun(run, fromLevel, false);
  StoreRun(profile, run);
  if (persist) profile.Save();
  return run.xp;
}

std::int32_t AwardGigRun(TikoProfile& profile, TikoRun& run, bool persist, const std::vector<Song>* songs) {
  if (Credited(profile, run)) return 0;
  if (run.song != RecordKey::DailyGigSong || run.gigDay.empty() || !RecordKey::DailyGig(run.key))
    throw InvalidOperation("Invalid gig reward.");
  std::int32_t fromLevel = profile.Level();
  const TikoRecord* exact = profile.ExactBest(run.key);
  std::int32_t previousMedal = exact ? exact->medal : 0;
  run.medal = ScoreChase::Medal(run.score, run.maxScore, run.misses);
  std::string dayKey = "daily-gig:" + profile.GigRewardDay(run.gigDay);
  bool cleared = run.accuracy >= 50;
  // The day is only tested here and marked further down, so a gig below 50 accuracy leaves the
  // bonus open for a later try.
  run.dailyBonus = cleared && !profile.Marked(dayKey) ? 100 : 0;
  run.xp = CheckedAdd(Progression::Reward(run.accuracy, false, previousMedal, run.medal), run.dailyBonus);
  StoreRecord(profile, run, previousMedal);
  if (cleared && run.gigDay.starts_with("custom-")) profile.Mark("custom-gig:cleared");
  if (songs && songs->size() == 3) profile.CreditWeeklyGigProgress(run, *songs);
  profile.xp = CheckedAdd(profile.xp, run.xp);
  profile.CreditRun(run, fromLevel, true);
  if (run.dailyBonus > 0) profile.Mark(dayKey);
  StoreRun(profile, run);
  if (persist) profile.Save();
  return run.xp;
}

void AwardRadioRun(TikoProfile& profile, TikoRun& run, double engagedSeconds, bool persist) {
  // The aborted flag is not tested, so a radio session that was broken off is still credited for
  // its minutes.
  if (run.id.empty() || run.song != kRadioSong || profile.Marked(run.id)) return;
  double engaged = IsFinite(engagedSeconds) ? std::max(0.0, engagedSeconds) : 0.0;
  // The cap keeps the minutes near 16.7 million, well inside 32 bits even after the multiplication
  // by 20. For example, 150 seconds give 2 minutes, 40 experience and 4 V before extras.
  std::int32_t minutes = CheckedToInt32(std::floor(std::min(engaged, 1e9) / 60));
  std::int32_t fromLevel = profile.Level();
  run.vBefore = profile.vBalance;
  run.xp = CheckedMul(20, minutes);
  profile.xp = CheckedAdd(profile.xp, run.xp);
  // No reasons are collected for levels, so their V is in the sum but not listed in the text.
  run.vEarned = CheckedAdd(CheckedMul(2, minutes), LevelRewards(profile, fromLevel, nullptr));
  std::vector<std::string> reasons;
  DateTime now = profile.TimeSource().UtcNow();
  std::int32_t points = profile.CreditWeekRadio(engaged, now, reasons);
  std::int32_t bonus = profile.CreditWeekBonus(reasons);
  std::int32_t season = profile.CreditSeason(run, CheckedAdd(points, SeasonRules::RadioPoints(minutes)), reasons);
  run.vEarned = CheckedAdd(run.vEarned, CheckedAdd(bonus, season));
  profile.vBalance = CheckedAdd(profile.vBalance, run.vEarned);
  run.vReason = std::to_string(minutes) + " aktive Minuten · Radio-Jam";
  if (run.seasonPoints > 0) run.vReason += " · Season +" + std::to_string(run.seasonPoints) + " SP";
  if (!reasons.empty()) run.vReason += " · " + JoinTexts(reasons, " · ");
  StoreRun(profile, run);
  if (persist) profile.Save();
}

}  // namespace

std::int32_t TikoProfile::Award(TikoRun& run, bool persist) {
  // The run is handed over along with the profile because crediting writes to both.
  return TikoProfileSnapshot::Guard(*this, &run, [&] { return AwardSongRun(*this, run, persist); });
}

std::int32_t TikoProfile::AwardGig(TikoRun& run, bool persist, const std::vector<Song>* songs) {
  return TikoProfileSnapshot::Guard(*this, &run, [&] { return AwardGigRun(*this, run, persist, songs); });
}

void TikoProfile::AwardRadio(TikoRun* run, double engagedSeconds, bool persist) {
  if (!run) return;
  // Held in place like the other awards: the profile object is never swapped for a copy.
  TikoProfileSnapshot::Guard(*this, run, [&] { AwardRadioRun(*this, *run, engagedSeconds, persist); });
}

std::int32_t TikoProfile::ArtistBounty(TikoRun& run) {
  if (run.encore || run.aborted || run.song == RecordKey::DailyGigSong || run.song == kRadioSong || run.maxScore <= 0)
    return 0;
  if (!ArtistChallenge::Beaten(run.score, run.maxScore, run.difficulty)) return 0;
  // Marked only after the win is certain, so a lost attempt does not use up the bounty. The key
  // holds no difficulty: one win per song pays.
  if (!Mark("v:artist:" + run.song)) return 0;
  run.artistWon = true;
  return 50;
}

std::string TikoProfile::GigRewardDay(std::string_view gigDay) const {
  // All custom gigs of one UTC day share one daily reward.
  if (gigDay.starts_with("custom-")) return "custom:" + TimeSource().UtcDayKeyNow();
  return std::string(gigDay);
}

// Gathers V and reasons from each source and adds the sum to the balance once. Callers must have
// raised xp and settled run.weeklyV before, as both are read here.
void TikoProfile::CreditRun(TikoRun& run, std::int32_t fromLevel, bool gig) {
  run.vBefore = vBalance;
  std::vector<std::string> reasons;
  std::int32_t sum = LevelRewards(*this, fromLevel, &reasons);
  bool cleared = run.accuracy >= 50;
  if (!gig) {
    if (cleared && Mark("v:clear:" + run.song)) {
      sum = CheckedAdd(sum, 10);
      reasons.emplace_back("Erster Abschluss +10 V");
    }
    // The key has the same shape that MigrateCurrency marks, so medals from before the currency
    // are not paid again. Mode and encore each form a separate group.
    std::string group = run.song + ":" + std::string(RecordKey::Difficulty(std::clamp(run.difficulty, 0, 3))) +
                        (RecordKey::Full(run.key) ? ":full" : ":arcade") + (run.encore ? ":encore" : "");
    // Skipped medals are paid too: a first run with medal 3 pays 1, 2 and 3, and a later medal 4
    // pays only the last step.
    for (std::int32_t medal = 1; medal <= std::min(run.medal, 4); ++medal) {
      if (!Mark("v:medal:" + group + ":" + std::to_string(medal))) continue;
      std::int32_t reward = CurrencyRules::MedalReward(medal);
      sum = CheckedAdd(sum, reward);
      reasons.push_back(Progression::MedalName(medal) + " +" + std::to_string(reward) + " V");
    }
  } else if (cleared && Mark("v:gig:" + GigRewardDay(run.gigDay))) {
    sum = CheckedAdd(sum, 20);
    reasons.emplace_back("Tages-Gig +20 V");
  }
  std::string mode = gig ? "gig" : RecordKey::Full(run.key) ? "full" : "arcade";
  // The first ten characters of the date stand for the day, so a finale pays once per day, song
  // and mode.
  if (run.goldFinale && Mark("v:finale:" + run.date.substr(0, 10) + ":" + run.song + ":" + mode)) {
    sum = CheckedAdd(sum, 5);
    reasons.emplace_back("Gold-Finale +5 V");
  }
  if (!gig) {
    std::int32_t bounty = ArtistBounty(run);
    if (bounty > 0) {
      sum = CheckedAdd(sum, bounty);
      reasons.emplace_back("OSTRABEL GESCHLAGEN! +50 V");
    }
  }
  if (run.weeklyV > 0) {
    sum = CheckedAdd(sum, run.weeklyV);
    reasons.push_back("Wochenziele +" + std::to_string(run.weeklyV) + " V");
  }
  sum = CheckedAdd(sum, CreditWeekBonus(reasons));
  sum = CheckedAdd(sum, CreditSeason(run, SeasonRules::RunPoints(&run, gig), reasons));
  vBalance = CheckedAdd(vBalance, sum);
  run.vEarned = sum;
  run.vReason = JoinTexts(reasons, " · ");
  // Runs last because it adds to the vEarned and vReason set just above; earlier, its additions
  // would be overwritten.
  CreditBackstage(run, gig);
}

void TikoProfile::CreditBackstage(TikoRun& run, bool gig) {
  maxPerfectPlus = std::max(maxPerfectPlus, run.perfectPlus);
  if (!gig) {
    RememberPlayed(run.song);
    const auto& known = CatalogState()->KnownCatalog();
    if (!known || known->size() > 11) ClaimChapterMastery(&run);
  } else if (run.accuracy >= 50) {
    completedGigs = CheckedAdd(completedGigs, 1);
    if (run.gigDay.starts_with("custom-")) Mark("custom-gig:cleared");
  }
  // Claimed after the counters and played songs are updated, so this run can complete a trophy.
  std::int32_t trophies = ClaimAchievements();
  if (trophies > 0) {
    run.vEarned = CheckedAdd(run.vEarned, trophies);
    run.vReason += " · Trophäen +" + std::to_string(trophies) + " V";
  }
  const TimeZone& zone = TimeSource().Zone();
  auto date = TryParseRoundTrip(run.date, zone);
  // Without a readable date the streak stays as it is, while the rest of the credit stands.
  if (!date) return;
  std::int32_t streakReward = RecordDay(date->ToLocalTime(zone));
  if (streakReward > 0) {
    vBalance = CheckedAdd(vBalance, streakReward);
    run.vEarned = CheckedAdd(run.vEarned, streakReward);
    run.vReason += " · Tag " + std::to_string(streakDays) + " +" + std::to_string(streakReward) + " V";
  }
}

// A gap of one day continues the streak and a longer one restarts it at 1. With a streak of 6,
// missing exactly one day gives a gap of 2: the streak becomes 1 and the 6 is kept in
// rescuePreviousDays.
std::int32_t TikoProfile::RecordDay(const DateTime& day) {
  std::string key = BackstageRules::DayKey(day);
  DateTime last;
  bool known = BackstageRules::Day(lastPlayedDay, last);
  std::int32_t streak = 1;
  if (known) {
    std::int64_t gap = WholeDaysBetween(last, day);
    // The same day again, or an earlier day after a clock change, alters nothing and pays nothing.
    if (gap <= 0) return 0;
    if (gap == 2) {
      rescueDay = key;
      rescuePreviousDays = streakDays;
    } else {
      rescueDay.clear();
      rescuePreviousDays = 0;
    }
    if (gap == 1) streak = CheckedAdd(streakDays, 1);
  } else {
    rescueDay.clear();
    rescuePreviousDays = 0;
  }
  streakDays = streak;
  lastPlayedDay = key;
  // The streak has already moved on; a day found in the ledger only loses its payment.
  return Mark("streak:" + key) ? BackstageRules::DayReward(streakDays) : 0;
}

}  // namespace tiko

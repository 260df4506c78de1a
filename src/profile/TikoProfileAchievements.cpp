// Achievements and chapter mastery.

#include <algorithm>
#include <unordered_set>

#include "base/Numbers.h"
#include "core/catalog/Song.h"
#include "profile/RecordKey.h"
#include "profile/TikoAchievements.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// What the trophy conditions read, gathered in one pass over the profile.
struct TrophyFacts {
  bool anyCleared = false;
  bool anyFlawless = false;
  bool anyDiamond = false;
  bool hardSilver = false;
  bool customGig = false;
  bool artist = false;
  bool crown = false;
  // Keyed by the first part of the record key, so a song with gold on several difficulties counts
  // once toward the gold trophies.
  std::unordered_set<std::string> goldSongs;
};

// A record counts by the higher of its two accuracies, so one that has only one of them filled
// still counts.
double RecordAccuracy(const TikoRecord& record) { return std::max(record.best_accuracy, record.accuracy); }

// Daily gig records feed only the diamond, flawless and custom gig facts. The checks for cleared,
// gold and hard sit behind the `continue` and see ordinary song records alone.
TrophyFacts GatherFacts(const TikoProfile& profile) {
  TrophyFacts facts;
  for (const TikoRecord& record : profile.records) {
    if (record.key.empty()) continue;
    // Medals are compared as ranks: 4 sets the diamond fact here and, on an ordinary record, also
    // passes the gold test (above 2) and the silver test (above 1) further down.
    if (record.medal > 3) facts.anyDiamond = true;
    if (record.flawless > 0) facts.anyFlawless = true;
    if (RecordKey::DailyGig(record.key)) {
      // Either sign of play is enough: with 0 attempts an accuracy of 50 counts and 49.9 does not.
      bool counted = record.attempts > 0 || RecordAccuracy(record) >= 50;
      if (counted && record.key.find(":custom-") != std::string::npos) facts.customGig = true;
      continue;
    }
    auto parts = RecordKey::Split(record.key);
    // Guards the reads of parts[0] and parts[1] below; a key without a second part is skipped.
    if (parts.size() < 2) continue;
    if (record.attempts > 0 || RecordAccuracy(record) > 0) facts.anyCleared = true;
    if (record.medal > 2) facts.goldSongs.insert(std::string(parts[0]));
    if (parts[1] == "hard" && record.medal > 1) facts.hardSilver = true;
  }
  // The mark alone is enough, even when no record or run in the lists shows the gig.
  if (profile.Marked("custom-gig:cleared")) facts.customGig = true;
  for (const TikoRun& run : profile.runs) {
    if (!run.aborted && run.song == RecordKey::DailyGigSong && run.accuracy >= 50 && run.gigDay.starts_with("custom-"))
      facts.customGig = true;
    if (run.artistWon) facts.artist = true;
  }
  if (profile.MarkedPrefix("v:artist:")) facts.artist = true;
  // Reads the marks that ClaimChapterMastery sets, so a crown that is earned but not yet claimed
  // does not count. To have both in one go, chapter mastery must be claimed before the
  // achievements.
  facts.crown = profile.MarkedPrefix("v:chapter-boss:");
  return facts;
}

// Maps a trophy id to its condition; an id without a branch is never ready. A negative playedCache
// means "not counted yet", so callers start it at -1 and the catalog is counted only when a trophy
// asks for it.
bool Ready(const TikoProfile& profile, const TrophyFacts& facts, std::string_view id, std::int32_t& playedCache) {
  auto played = [&] {
    if (playedCache < 0) playedCache = profile.PlayedCatalogCount();
    return playedCache;
  };
  if (id == "spark") return facts.anyCleared;
  if (id == "words") return profile.maxPerfectPlus >= 100;
  if (id == "flawless") return facts.anyFlawless;
  if (id == "gold") return facts.goldSongs.size() > 4;
  if (id == "diamond") return facts.anyDiamond;
  if (id == "gigs") return profile.completedGigs > 2;
  if (id == "artist") return facts.artist;
  if (id == "catalog") return played() > 11;
  // One changed item out of the four is enough.
  if (id == "style")
    return profile.equippedNoteSkin != "classic" || profile.equippedPadSkin != "studio" ||
           profile.equippedHitEffect != "breath" || profile.equippedFinish != "vinyl";
  if (id == "hard") return facts.hardSilver;
  if (id == "showdirector") return facts.customGig;
  if (id == "chaptercrown") return facts.crown;
  if (id == "tour25") return played() > 24;
  if (id == "gold20") return facts.goldSongs.size() >= 20;
  if (id == "fullhouse43") return played() > 42;
  return false;
}

// Chapter values below 2, including 0 and negatives, fold into chapter 1, so such songs still
// belong to a chapter.
std::int32_t SongChapter(const Song& song) { return song.chapter < 2 ? 1 : song.chapter; }

void AddReason(TikoRun& run, std::int32_t amount, const std::string& reason) {
  run.vEarned = CheckedAdd(run.vEarned, amount);
  if (!run.vReason.empty()) run.vReason += " · ";
  run.vReason += reason;
}

}  // namespace

// Tests the condition only, not whether the trophy was already claimed. Each call walks all
// records and runs again; for many ids at once, gather the facts a single time as
// ClaimAchievements does.
bool TikoProfile::AchievementReady(std::string_view id) const {
  std::int32_t played = -1;
  return Ready(*this, GatherFacts(*this), id, played);
}

// Grants each ready trophy that is not yet in the list and returns the V paid, 0 when nothing is
// new. The list of ids is what prevents a second payment.
std::int32_t TikoProfile::ClaimAchievements() {
  TrophyFacts facts = GatherFacts(*this);
  std::int32_t played = -1;
  std::int32_t sum = 0;
  for (const TikoAchievement& achievement : TikoAchievements::All()) {
    if (std::find(achievements.begin(), achievements.end(), achievement.Id) != achievements.end()) continue;
    if (!Ready(*this, facts, achievement.Id, played)) continue;
    achievements.push_back(achievement.Id);
    sum = CheckedAdd(sum, achievement.Reward);
  }
  vBalance = CheckedAdd(vBalance, sum);
  return sum;
}

// The key must stay identical to the one ClaimChapterMastery writes, for example
// "v:chapter-stage:3"; a different spelling would make paid stages look unclaimed.
bool TikoProfile::ChapterStageClaimed(std::int32_t chapter) const {
  return Marked("v:chapter-stage:" + std::to_string(chapter));
}

bool TikoProfile::ChapterBossClaimed(std::int32_t chapter) const {
  return Marked("v:chapter-boss:" + std::to_string(chapter));
}

// A null list means the active tour, here and in the other chapter methods that take songs.
std::int32_t TikoProfile::ProfileChapterSongCount(std::int32_t chapter, const std::vector<Song>* songs) const {
  const std::vector<Song>& tour = songs ? *songs : ActiveTourSongs();
  return static_cast<std::int32_t>(
      std::count_if(tour.begin(), tour.end(), [&](const Song& song) { return SongChapter(song) == chapter; }));
}

std::int32_t TikoProfile::ProfileChapterGoldCount(std::int32_t chapter, const std::vector<Song>* songs) const {
  const std::vector<Song>& tour = songs ? *songs : ActiveTourSongs();
  return static_cast<std::int32_t>(std::count_if(
      tour.begin(), tour.end(), [&](const Song& song) { return SongChapter(song) == chapter && Mastered(song.id); }));
}

// Chapter 1 has a fixed goal of 3. Other chapters ask for 4 songs or all they have: 3 songs give a
// target of 3, an empty chapter gives 0.
std::int32_t TikoProfile::ProfileChapterGoalTarget(std::int32_t chapter, const std::vector<Song>* songs) const {
  if (chapter == 1) return 3;
  return std::min(4, ProfileChapterSongCount(chapter, songs));
}

// Chapter 1 takes its count from ChapterClears and ignores the given list. Chapter 2 counts songs
// with a best of at least 60, later chapters at least 70.
std::int32_t TikoProfile::ProfileChapterGoalDone(std::int32_t chapter, const std::vector<Song>* songs) const {
  if (chapter == 1) return ChapterClears();
  const std::vector<Song>& tour = songs ? *songs : ActiveTourSongs();
  double needed = chapter == 2 ? 60 : 70;
  return static_cast<std::int32_t>(std::count_if(tour.begin(), tour.end(), [&](const Song& song) {
    return SongChapter(song) == chapter && ChapterBest(song.id) >= needed;
  }));
}

bool TikoProfile::ChapterStageReadyForProfile(std::int32_t chapter, const std::vector<Song>* songs) const {
  std::int32_t target = ProfileChapterGoalTarget(chapter, songs);
  // Without the test for a positive target an empty chapter would pass as 0 >= 0 and earn its
  // reward.
  return target > 0 && ProfileChapterGoalDone(chapter, songs) >= target;
}

bool TikoProfile::ChapterBossReadyForProfile(std::int32_t chapter, const std::vector<Song>* songs) const {
  std::int32_t count = ProfileChapterSongCount(chapter, songs);
  return count > 0 && ProfileChapterGoldCount(chapter, songs) >= count;
}

// A claimed crown keeps the stage open even if the tour later gains a song of that chapter that is
// not mastered yet.
bool TikoProfile::BossStageOpen(std::string_view themeId) const {
  const ChapterMasteryRule* rule = TikoChapterMastery::FindByTheme(themeId);
  if (!rule) return false;
  return ChapterBossClaimed(rule->Chapter) || ChapterBossReadyForProfile(rule->Chapter, nullptr);
}

// Pays the stage and boss rewards of chapters 1 to 6 and returns their sum. The run is optional:
// with null the balance still grows, only the note of the reason is dropped.
std::int32_t TikoProfile::ClaimChapterMastery(TikoRun* run, const std::vector<Song>* songs) {
  const std::vector<Song>& tour = songs ? *songs : ActiveTourSongs();
  // A tour of fewer than 12 songs pays nothing, so a short list cannot complete chapters with just
  // a few songs.
  if (tour.size() < 12) return 0;
  std::int32_t sum = 0;
  auto pay = [&](std::int32_t amount, const std::string& reason) {
    vBalance = CheckedAdd(vBalance, amount);
    sum = CheckedAdd(sum, amount);
    if (run) AddReason(*run, amount, reason);
  };
  for (std::int32_t chapter = 1; chapter <= 6; ++chapter) {
    const ChapterMasteryRule& rule = TikoChapterMastery::ForChapter(chapter);
    std::string number = std::to_string(chapter);
    // The order of the operands matters: Mark changes the profile, so it may run only once the
    // goal is reached. Its result decides on the payment, which keeps a later call from paying
    // again.
    if (ChapterStageReadyForProfile(chapter, &tour) && Mark("v:chapter-stage:" + number))
      pay(rule.StageRewardV, "Kapitel 0" + number + " Etappe +" + std::to_string(rule.StageRewardV) + " V");
    if (ChapterBossReadyForProfile(chapter, &tour) && Mark("v:chapter-boss:" + number))
      pay(rule.BossRewardV, rule.CrownTitle + " +" + std::to_string(rule.BossRewardV) + " V");
  }
  return sum;
}

}  // namespace tiko

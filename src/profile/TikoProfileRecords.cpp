// Records, bests, reach and song access.

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "core/progression/Progression.h"
#include "profile/RecordKey.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Answers questions about bests, medals, reach and song access from the stored lists, and writes
// new values back to them. Results are worked out by scanning on each call, so there are no cached
// totals to refresh. Lookups differ in width: ExactBest wants the identical key, while Best,
// SongBest and ScoreBest combine several records by the parts of their keys. Record and the two
// toggles save at once; RecordMemory and RememberReach change memory only and leave saving to the
// caller.
bool Contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The records of one song and difficulty without encore records.
template <class Visit>
void ForSongDifficulty(const std::vector<TikoRecord>& records, std::string_view song, std::int32_t difficulty,
                       Visit visit) {
  // An out-of-range difficulty is moved to the nearest valid one here, while ModeBest throws for
  // it.
  std::string prefix = std::string(song) + ":" + std::string(RecordKey::Difficulty(std::clamp(difficulty, 0, 3)));
  for (const TikoRecord& record : records)
    if (!RecordKey::Encore(record.key) && RecordKey::BelongsTo(record.key, prefix)) visit(record);
}

}  // namespace

std::int32_t TikoProfile::Level() const { return Progression::Level(xp); }

// Spans arcade and full records. It gives 0 when nothing matches, which AwardSongRun reads as not
// yet cleared.
double TikoProfile::SongBest(std::string_view song, std::int32_t difficulty) const {
  double best = 0;
  ForSongDifficulty(records, song, difficulty,
                    [&](const TikoRecord& record) { best = std::max(best, record.best_accuracy); });
  return best;
}

std::int32_t TikoProfile::SongMedal(std::string_view song, std::int32_t difficulty) const {
  std::int32_t best = 0;
  ForSongDifficulty(records, song, difficulty,
                    [&](const TikoRecord& record) { best = std::max(best, std::clamp(record.medal, 0, 4)); });
  return best;
}

bool TikoProfile::Mastered(std::string_view song) const {
  // Medal 3 or better on one of the difficulties 0 to 2 is enough; difficulty 3 does not count.
  return std::max({SongMedal(song, 0), SongMedal(song, 1), SongMedal(song, 2)}) >= 3;
}

double TikoProfile::ChapterBest(std::string_view song) const {
  return std::max({SongBest(song, 0), SongBest(song, 1), SongBest(song, 2)});
}

std::int32_t TikoProfile::ChapterClears() const {
  // An accuracy of 50 on one of the difficulties 0 to 2 clears a starter song.
  return static_cast<std::int32_t>(std::count_if(StarterSongs.begin(), StarterSongs.end(),
                                                 [&](std::string_view song) { return ChapterBest(song) >= 50; }));
}

// The pointer leads into the records vector and becomes invalid once a record is added or removed,
// so use it before the next RecordMemory call.
TikoRecord* TikoProfile::ExactBest(std::string_view key) {
  auto found =
      std::find_if(records.begin(), records.end(), [&](const TikoRecord& record) { return record.key == key; });
  return found == records.end() ? nullptr : &*found;
}

const TikoRecord* TikoProfile::ExactBest(std::string_view key) const {
  // Casting const away is harmless here because the other overload only reads.
  return const_cast<TikoProfile*>(this)->ExactBest(key);
}

std::int32_t TikoProfile::ScoreBest(std::string_view key) const {
  auto parts = RecordKey::Split(key);
  if (parts.size() < 2) return 0;
  // The closing colon makes the whole difficulty name match, not just its beginning.
  std::string prefix = std::string(parts[0]) + ":" + std::string(parts[1]) + ":";
  std::string_view system = RecordKey::ScoreSystem(key);
  bool encore = RecordKey::Encore(key);
  bool full = RecordKey::Full(key);
  std::int32_t best = 0;
  for (const TikoRecord& record : records) {
    // Scores are compared only within the same encore state, mode and score system, since points
    // from different systems do not measure the same thing.
    if (RecordKey::Encore(record.key) != encore || RecordKey::Full(record.key) != full) continue;
    if (!record.key.starts_with(prefix) || !record.key.ends_with(system)) continue;
    best = std::max(best, record.score);
  }
  return best;
}

// Merges the matching records into a new one, taking the highest of each best and the sum of the
// counters. The result is a copy under the base key, so changing it does not touch the profile.
std::optional<TikoRecord> TikoProfile::Best(std::string_view key) const {
  if (key.empty()) return std::nullopt;
  std::string base = RecordKey::Base(key);
  bool encore = RecordKey::Encore(key);
  bool fullOnly = RecordKey::Full(key);
  // A key that names neither mode leaves both flags false, and the records of both modes are
  // merged.
  bool arcadeOnly = key.find(":arcade-") != std::string_view::npos;
  std::optional<TikoRecord> merged;
  std::int64_t attempts = 0;
  std::int64_t flawless = 0;
  for (const TikoRecord& record : records) {
    if (RecordKey::Encore(record.key) != encore || !RecordKey::BelongsTo(record.key, base)) continue;
    bool full = RecordKey::Full(record.key);
    if ((fullOnly && !full) || (arcadeOnly && full)) continue;
    // Created at the first match, so no match gives an empty result instead of zeros. AwardSongRun
    // relies on this to recognise a first encore.
    if (!merged) {
      merged.emplace();
      merged->key = base;
    }
    merged->score = std::max(merged->score, record.score);
    merged->combo = std::max(merged->combo, record.combo);
    merged->best_accuracy = std::max(merged->best_accuracy, record.best_accuracy);
    merged->medal = std::max(merged->medal, record.medal);
    attempts += record.attempts;
    flawless += record.flawless;
  }
  if (merged) {
    // Sums of stored counters are shown, never stored: they saturate instead of failing a query.
    merged->attempts = SaturateToInt32(attempts);
    merged->flawless = SaturateToInt32(flawless);
  }
  return merged;
}

std::optional<TikoRecord> TikoProfile::ModeBest(std::string_view song, std::int32_t difficulty, bool arcade) const {
  if (difficulty < 0 || difficulty > 3) throw ArgumentOutOfRange("difficulty", "Difficulty must be between 0 and 3.");
  // The summary ending only tells Best which mode to merge; a record with that exact key is not
  // needed.
  return Best(std::string(song) + ":" + std::string(RecordKey::Difficulty(difficulty)) +
              (arcade ? ":arcade-summary" : ":full-summary"));
}

// Combo and clears are taken from each matching record, but a medal counts once per song and
// difficulty. Two arcade records of one pair with medals 2 and 3 add one medal, of rank 3.
TikoModeSummary TikoProfile::ModeSummary(std::optional<std::string_view> song, bool arcade) const {
  TikoModeSummary summary;
  std::unordered_set<std::string> seen;
  std::int64_t clears = 0;
  for (const TikoRecord& record : records) {
    if (RecordKey::DailyGig(record.key)) continue;
    auto parts = RecordKey::Split(record.key);
    if (parts.size() < 2) continue;
    if (song && parts[0] != *song) continue;
    // Skips the other mode: full records when arcade is asked for, and the reverse.
    if (RecordKey::Full(record.key) == arcade) continue;
    summary.Combo = std::max(summary.Combo, record.combo);
    clears += record.flawless;
    std::string pair = std::string(parts[0]) + ":" + std::string(parts[1]);
    // Must stay below the combo and clears lines, or further records of the same pair would be
    // left out of them.
    if (!seen.insert(pair).second) continue;
    auto best = Best(pair + (arcade ? ":arcade-summary" : ":full-summary"));
    if (best && best->medal > 0) {
      summary.Medals += 1;
      // Medals 1 to 4 fill slots 0 to 3. The test above keeps 0 out, and a larger stored value
      // lands in the last slot.
      summary.Ranks[static_cast<std::size_t>(std::min(4, best->medal) - 1)] += 1;
    }
  }
  summary.Clears = SaturateToInt32(clears);
  return summary;
}

// Creates the record on first use. Each best only rises, while attempts grows even when the run
// was worse. The medal is left alone; StoreRecord sets it.
void TikoProfile::RecordMemory(const std::string& key, std::int32_t score, double accuracy, std::int32_t combo) {
  TikoRecord* record = ExactBest(key);
  if (!record) {
    records.push_back(TikoRecord{.key = key});
    record = &records.back();
  }
  record->score = std::max(record->score, score);
  // Comparing with a value that is not a number gives no useful maximum, so such an accuracy is
  // skipped and the attempt still counts.
  if (IsFinite(accuracy)) record->best_accuracy = std::max(record->best_accuracy, accuracy);
  record->combo = std::max(record->combo, combo);
  record->attempts = CheckedAdd(record->attempts, 1);
}

void TikoProfile::Record(const std::string& key, std::int32_t score, double accuracy, std::int32_t combo) {
  RecordMemory(key, score, accuracy, combo);
  Save();
}

double TikoProfile::Reach(std::string_view key) const {
  for (const TikoReach& reach : reaches)
    if (reach.key == key) return reach.fraction;
  return 0;
}

// Returns true when the mark moved forward, so a caller can tell whether there is something new to
// save.
bool TikoProfile::RememberReach(const std::string& key, double fraction) {
  // A fraction that is not a number would make the profile unwritable; it moves nothing.
  if (!IsFinite(fraction)) return false;
  fraction = std::clamp(fraction, 0.0, 1.0);
  for (TikoReach& reach : reaches) {
    if (reach.key != key) continue;
    // Tiny steps are ignored: after 0.5, a reach of 0.5004 changes nothing and 0.501 is stored.
    if (fraction <= reach.fraction + 0.0005) return false;
    reach.fraction = fraction;
    return true;
  }
  // A first reach of 0 is stored too, but reported as no progress.
  reaches.push_back(TikoReach{key, fraction});
  return fraction > 0;
}

bool TikoProfile::Vip(std::string_view song, std::string_view stage) const {
  return Contains(vipStages, std::string(song) + ":" + std::string(stage));
}

bool TikoProfile::StarterSong(std::string_view song) noexcept {
  return std::find(StarterSongs.begin(), StarterSongs.end(), song) != StarterSongs.end();
}

bool TikoProfile::CanPlay(std::string_view song, std::int32_t difficulty) const {
  // A VIP entry opens the normal or hard stage without looking at the records.
  if ((difficulty == 1 && Vip(song, "normal")) || (difficulty == 2 && Vip(song, "hard"))) return true;
  bool legacy = legacyDifficulties && StarterSong(song);
  // The medal on difficulty 2 is looked up only for difficulty 3; the others pass 0.
  return Progression::DifficultyOpen(difficulty, legacy, SongBest(song, 0), SongBest(song, 1),
                                     difficulty == 3 ? SongMedal(song, 2) : 0);
}

bool TikoProfile::CanPlayFull(std::string_view song) const {
  if (song.empty() || song == RecordKey::DailyGigSong) return false;
  if (Vip(song, "full")) return true;
  std::string prefix = std::string(song) + ":";
  return std::any_of(records.begin(), records.end(), [&](const TikoRecord& record) {
    // One record with an accuracy of 50 is enough, whatever its difficulty or mode. Both accuracy
    // fields are read because either may hold the better value.
    return record.key.starts_with(prefix) && std::max(record.accuracy, record.best_accuracy) >= 50;
  });
}

bool TikoProfile::SongOpen(std::string_view song) const {
  // The clears are tested directly as well, so the song is open even before RememberChapter has
  // put it in the list.
  return StarterSong(song) || Contains(openedSongs, song) || (song == "nakvedo" && ChapterClears() == 3);
}

bool TikoProfile::Favourite(std::string_view song) const { return Contains(favourites, song); }

void TikoProfile::ToggleFavourite(const std::string& song) {
  auto found = std::find(favourites.begin(), favourites.end(), song);
  if (found != favourites.end())
    favourites.erase(found);
  else
    favourites.push_back(song);
  Save();
}

bool TikoProfile::StageWished(std::string_view webId) const { return Contains(stageWishes, webId); }

// Returns true when the wish was added and false when it was removed. An empty id also gives
// false, but without a save.
bool TikoProfile::ToggleStageWish(const std::string& webId) {
  if (webId.empty()) return false;
  auto found = std::find(stageWishes.begin(), stageWishes.end(), webId);
  bool added = found == stageWishes.end();
  if (added)
    stageWishes.push_back(webId);
  else
    stageWishes.erase(found);
  Save();
  return added;
}

std::int32_t TikoProfile::PlayedCatalogCount() const {
  const auto& known = catalog_->KnownCatalog();
  // The known catalog is used only with more than 11 songs, the same limit as in CreditBackstage;
  // otherwise the built-in ids decide.
  std::unordered_set<std::string> ids = known && known->size() > 11 ? *known : catalog_->BuiltInIds();
  // The views point into playedSongs, which does not change during the call. The set counts a song
  // listed twice only once.
  std::unordered_set<std::string_view> counted;
  for (const std::string& song : playedSongs)
    if (ids.contains(song)) counted.insert(song);
  return static_cast<std::int32_t>(counted.size());
}

}  // namespace tiko

// Loading the profile at start-up: the file or one of its copies, the repair and migration of
// every earlier format version, and the take-over of what the earlier app left behind.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "core/practice/ApproachPolicy.h"
#include "core/progression/CurrencyRules.h"
#include "core/progression/Progression.h"
#include "profile/ProfileJson.h"
#include "profile/RecordKey.h"
#include "profile/TextLists.h"
#include "profile/TikoProfile.h"
#include "profile/TikoProfileSnapshot.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

constexpr std::int32_t kCurrentVersion = 15;
// A profile is bounded by its capped lists; anything far larger is not a profile.
constexpr std::uint64_t kMaxProfileBytes = 64ull * 1024 * 1024;
// The earlier app's files are small; larger ones are refused rather than read.
constexpr std::uint64_t kMaxLegacySettingsBytes = 1024 * 1024;
constexpr std::uint64_t kMaxLegacyProgressBytes = 8ull * 1024 * 1024;
// Sane ceilings for numbers that came from outside or from old files.
constexpr std::int32_t kMaxBalance = 1'000'000'000;
constexpr std::int32_t kMaxXp = 1'000'000'000;

float ClampFinite(float value, float low, float high, float fallback) {
  return IsFinite(value) ? std::clamp(value, low, high) : fallback;
}

double RecordAccuracy(const TikoRecord& record) { return std::max(record.accuracy, record.best_accuracy); }

// A cut-off profile may stop in the arena token; the failure is logged, so the parser's message
// keeps only the position.
JsonValue ParseProfileText(const std::string& text) {
  // An empty file, as a crash can leave one, holds no profile rather than broken JSON.
  if (IsBlank(text)) throw InvalidData("Invalid profile");
  return ParseSecretJson(text);
}

// Reads one saved profile text; absent keys stay at their zero values.
std::unique_ptr<TikoProfile> ReadProfile(const std::string& path, const std::string& folder,
                                         const std::shared_ptr<TikoCatalogState>& catalog,
                                         const std::shared_ptr<const Clock>& clock) {
  std::string text = ReadText(path, kMaxProfileBytes);
  JsonValue value = ParseProfileText(text);
  if (!value.is_object() || !value.contains("records") || value["records"].is_null())
    throw InvalidData("Invalid profile");
  auto profile = std::make_unique<TikoProfile>(folder, catalog);
  profile->UseClock(clock);
  ZeroStoredFields(*profile);
  FromJsonInto(value, *profile);
  profile->ReindexLedger();
  if (text.find("\"cueVolume\"") == std::string::npos) profile->cueVolume = 0.65f;
  if (text.find("\"autoUpdateDownload\"") == std::string::npos) profile->autoUpdateDownload = true;
  return profile;
}

// Flawless counts of the records, taken from the clean runs of the history.
void CountFlawlessFromRuns(TikoProfile& profile) {
  std::unordered_map<std::string, std::int32_t> counts;
  std::unordered_set<std::string> seen;
  for (const TikoRun& run : profile.runs) {
    if (run.id.empty() || !seen.insert(run.id).second) continue;
    if (run.misses != 0 || std::int64_t{run.perfectPlus} + run.perfect + run.good <= 0) continue;
    counts[run.key] += 1;
  }
  for (const auto& [key, count] : counts)
    if (TikoRecord* record = profile.ExactBest(key)) record->flawless = std::max(record->flawless, count);
}

void MigrateVersions(TikoProfile& p) {
  if (p.version <= 1) {
    p.legacyDifficulties = true;
    p.previews = true;
    p.previewVolume = 0.65f;
    p.version = 2;
    for (TikoRecord& record : p.records)
      record.medal = Progression::Medal(record.best_accuracy, record.best_accuracy < 100 ? 1 : 0);
  }
  if (p.version == 2 || p.version == 3) {
    p.approach = ApproachPolicy::Migrate(p.approach);
    p.version = 4;
  }
  if (p.version == 4) {
    p.hitAccents = true;
    p.version = 5;
  }
  if (p.version == 5) {
    p.approach = ApproachPolicy::MigrateArcade(p.approach);
    p.hitPunch = 0.65f;
    p.version = 6;
  }
  if (p.version == 6) {
    p.arcadeMode = true;
    p.version = 7;
  }
  if (p.version == 7) {
    CountFlawlessFromRuns(p);
    p.version = 8;
  }
  if (p.version == 8) {
    if (!p.CanPlayFull(p.selectedSong)) p.arcadeMode = true;
    p.version = 9;
  }
  if (p.version == 9) {
    p.MigrateCurrency();
    p.version = 10;
  }
  if (p.version == 10) {
    p.branding = "zelm";
    p.version = 11;
  }
  if (p.version == 11) {
    p.stageLyrics = true;
    p.version = 12;
  }
}

// Songs opened by rules that no longer exist close again; what the player earned stays open.
void CloseUnearnedSongs(TikoProfile& p) {
  std::erase_if(p.openedSongs, [&](const std::string& song) {
    if (song == "nakvedo" || TikoProfile::StarterSong(song) || p.ChapterBest(song) > 0) return false;
    std::string prefix = song + ":";
    return std::none_of(p.vipStages.begin(), p.vipStages.end(),
                        [&](const std::string& stage) { return stage.starts_with(prefix); });
  });
}

// Settings lines of the earlier app: key=value.
void ImportLegacySettings(TikoProfile& p, const std::string& path) {
  std::string text = ReadText(path, kMaxLegacySettingsBytes);
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, equals));
    std::string_view value = Trim(line.substr(equals + 1));
    if (key == "haptics") {
      p.haptics = value == "true";
      continue;
    }
    auto number = ParseDouble(value);
    // Only finite numbers reach the settings: NaN or infinity would make the profile unwritable.
    if (!number || !IsFinite(*number)) continue;
    if (key == "offset_ms") {
      p.offset = static_cast<float>(std::clamp(*number / 1000, -0.3, 0.3));
    } else if (key == "music_volume") {
      double gain = std::pow(10.0, *number / 20);
      if (IsFinite(gain)) p.volume = static_cast<float>(std::clamp(gain, 0.0, 1.0));
    }
  }
}

bool KeyNameChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; }
bool JsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A legacy record name at the quote `open`: song id, ":", a difficulty, optionally ":" and more,
// closed by a quote that is followed by a colon and an opening brace. Gives the short key and the
// brace's position, or nothing. Scans no further than the next quote and the white space after it.
std::optional<std::pair<std::string, std::size_t>> LegacyKeyAt(std::string_view text, std::size_t open) {
  std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view name = text.substr(open + 1, close - open - 1);
  std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view song = name.substr(0, colon);
  if (!std::all_of(song.begin(), song.end(), KeyNameChar)) return std::nullopt;
  std::string_view rest = name.substr(colon + 1);
  std::size_t second = rest.find(':');
  std::string_view difficulty = rest.substr(0, second);
  if (difficulty != "easy" && difficulty != "normal" && difficulty != "hard") return std::nullopt;
  if (second != std::string_view::npos && second + 1 == rest.size()) return std::nullopt;
  std::size_t at = close + 1;
  while (at < text.size() && JsonSpace(text[at])) ++at;
  if (at >= text.size() || text[at] != ':') return std::nullopt;
  ++at;
  while (at < text.size() && JsonSpace(text[at])) ++at;
  if (at >= text.size() || text[at] != '{') return std::nullopt;
  return std::make_pair(std::string(song) + ":" + std::string(difficulty), at);
}

// The position after the brace that closes the one at `open`; braces inside strings do not count.
std::size_t MatchingBrace(std::string_view text, std::size_t open) {
  std::int64_t depth = 0;
  bool inString = false;
  for (std::size_t at = open; at < text.size(); ++at) {
    char c = text[at];
    if (inString) {
      if (c == '\\')
        ++at;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return at + 1;
    }
  }
  throw InvalidData("Incomplete legacy record");
}

void MergeLegacyRecord(TikoProfile& p, TikoRecord record) {
  // Numbers from outside stay in the ranges the game's own records have.
  record.score = std::max(0, record.score);
  record.combo = std::max(0, record.combo);
  record.attempts = std::max(0, record.attempts);
  record.flawless = std::max(0, record.flawless);
  record.medal = std::clamp(record.medal, 0, 4);
  record.accuracy = std::clamp(record.accuracy, 0.0, 100.0);
  record.best_accuracy = std::clamp(std::max(record.accuracy, record.best_accuracy), 0.0, 100.0);
  if (TikoRecord* existing = p.ExactBest(record.key)) {
    existing->score = std::max(existing->score, record.score);
    existing->best_accuracy = std::max(existing->best_accuracy, record.best_accuracy);
    existing->combo = std::max(existing->combo, record.combo);
    return;
  }
  p.records.push_back(std::move(record));
}

// Records of the earlier app's progress file, found by a single pass over the text.
void ImportLegacyRecords(TikoProfile& p, const std::string& path) {
  std::string text = ReadText(path, kMaxLegacyProgressBytes);
  std::string_view view(text);
  std::size_t at = view.find('"');
  while (at != std::string_view::npos) {
    auto key = LegacyKeyAt(view, at);
    if (!key) {
      at = view.find('"', at + 1);
      continue;
    }
    std::size_t end = MatchingBrace(view, key->second);
    TikoRecord record;
    FromJsonInto(ParseSecretJson(view.substr(key->second, end - key->second)), record);
    record.key = key->first;
    MergeLegacyRecord(p, std::move(record));
    at = view.find('"', end);
  }
}

}  // namespace

std::unique_ptr<TikoProfile> TikoProfile::Load(const std::string& dataFolder, const FilesFolderSource& filesFolder,
                                               std::shared_ptr<TikoCatalogState> catalog,
                                               const std::shared_ptr<const Clock>& clock) {
  if (!catalog) catalog = std::make_shared<TikoCatalogState>();
  const std::string path = JoinPath(dataFolder, FileName);
  // An unfinished ".next" is the last resort: it is complete once it was flushed, and may be the
  // newest state when a save was cut off just before its rename.
  const std::vector<std::string> candidates = {path, path + ".previous", path + ".next"};
  for (const std::string& candidate : candidates) {
    if (!FileExists(candidate)) continue;
    std::unique_ptr<TikoProfile> profile;
    std::int32_t readVersion = 0;
    try {
      profile = ReadProfile(candidate, dataFolder, catalog, clock);
      readVersion = profile->version;
      // Newer files are kept too: repairing them for this app drops what it does not know.
      if (readVersion != kCurrentVersion) KeepCopy(candidate, ".v" + std::to_string(readVersion) + ".backup");
      profile->RepairAndMigrate();
    } catch (const std::exception& error) {
      LogFailure("Spielstand konnte nicht gelesen werden; Sicherung wird geprüft", error);
      continue;
    }
    // The profile file exists but did not read: the next save keeps it aside and leaves the good
    // copy as it is.
    if (candidate != path && FileExists(path)) profile->SetFileUnreadable(true);
    if (candidate == candidates.back()) profile->SetReadFromNext(true);
    if (readVersion < kCurrentVersion) {
      try {
        profile->Save();
      } catch (const std::exception& error) {
        LogFailure("Aktualisierter Spielstand noch nicht gespeichert", error);
      }
    }
    return profile;
  }
  for (const std::string& candidate : candidates) KeepCopy(candidate, ".unreadable");
  auto profile = std::make_unique<TikoProfile>(dataFolder, catalog);
  profile->UseClock(clock);
  std::string legacyFolder;
  try {
    legacyFolder = filesFolder ? filesFolder() : std::string();
  } catch (const std::exception& error) {
    // Without the earlier app's folder the game still starts, with a new profile.
    LogFailure("Frühere Spielstände bleiben unverändert. Übernahme fehlgeschlagen", error);
  }
  if (!legacyFolder.empty()) profile->ImportLegacy(legacyFolder);
  return profile;
}

void TikoProfile::RepairAndMigrate() {
  MigrateVersions(*this);
  PrepareBackstage();
  PrepareWeekly();
  if (version == 13) {
    if (ListContains(achievements, "gold")) vBalance = CheckedAdd(vBalance, 5);
    if (ListContains(achievements, "catalog")) vBalance = CheckedAdd(vBalance, 15);
  }
  if (version <= 14) CloseUnearnedSongs(*this);
  ClaimAchievements();
  version = kCurrentVersion;
  branding = branding == "gosk" ? "gosk" : "zelm";
  vBalance = std::clamp(vBalance, 0, kMaxBalance);
  if (!TikoStageThemes::Available(stageTheme, this)) stageTheme = "amber";
  approach = ApproachPolicy::Normalize(approach);
  hitPunch = ClampFinite(hitPunch, 0, 1, 0.65f);
  cueVolume = ClampFinite(cueVolume, 0, 1, 0.65f);
  menuClicks = std::clamp(menuClicks, 0, 2);
  RememberChapter();
  xp = std::clamp(xp, 0, kMaxXp);
  volume = ClampFinite(volume, 0, 1, 1);
  previewVolume = ClampFinite(previewVolume, 0, 1, 0.65f);
  offset = ClampFinite(offset, -0.3f, 0.3f, 0);
}

void TikoProfile::MigrateCurrency() {
  vBalance = CurrencyRules::Loyalty(Progression::Level(xp));
  for (const TikoRecord& record : records) {
    if (record.key.empty() || RecordKey::DailyGig(record.key)) continue;
    auto parts = RecordKey::Split(record.key);
    if (parts.size() < 2) continue;
    std::string song(parts[0]);
    if (RecordAccuracy(record) >= 50) Mark("v:clear:" + song);
    std::string group = song + ":" + std::string(parts[1]) + (RecordKey::Full(record.key) ? ":full" : ":arcade");
    for (std::int32_t medal = 1; medal <= std::min(4, record.medal); ++medal)
      Mark("v:medal:" + group + ":" + std::to_string(medal));
  }
  Mark("v:loyalty");
}

void TikoProfile::PrepareBackstage() {
  for (const TikoRecord& record : records) {
    if (record.key.empty() || RecordKey::DailyGig(record.key)) continue;
    if (record.attempts > 0 || record.score > 0 || record.best_accuracy > 0)
      RememberPlayed(record.key.substr(0, record.key.find(':')));
  }
  for (const TikoRun& run : runs) {
    if (run.aborted) continue;
    maxPerfectPlus = std::max(maxPerfectPlus, run.perfectPlus);
    if (run.song == RecordKey::DailyGigSong && run.accuracy >= 50)
      completedGigs = std::max(completedGigs, CountGigHistory());
  }
  std::int64_t paidGigs =
      std::count_if(rewards.begin(), rewards.end(), [](const std::string& key) { return key.starts_with("v:gig:"); });
  completedGigs = std::max(completedGigs, SaturateToInt32(paidGigs));
  if (!Owns("note:" + equippedNoteSkin)) equippedNoteSkin = "classic";
  if (!Owns("pad:" + equippedPadSkin)) equippedPadSkin = "studio";
  if (!Owns("hit:" + equippedHitEffect)) equippedHitEffect = "breath";
  if (!Owns("finish:" + equippedFinish)) equippedFinish = "vinyl";
  equippedStageTheme = stageTheme;
  equippedCardFrame = equippedNoteSkin;
  if (!OwnsRoom(equippedRoom)) equippedRoom = "studio";
}

void TikoProfile::PrepareWeekly() {
  // The lists of a stored week are plain lists here: a missing one reads as empty already.
}

void TikoProfile::RememberChapter() {
  if (ChapterClears() == 3 && !ListContains(openedSongs, "nakvedo")) openedSongs.emplace_back("nakvedo");
}

void TikoProfile::RememberPlayed(const std::string& song) {
  if (song.empty() || song == RecordKey::DailyGigSong || ListContains(playedSongs, song)) return;
  playedSongs.push_back(song);
}

std::int32_t TikoProfile::CountGigHistory() const {
  return SaturateToInt32(std::count_if(runs.begin(), runs.end(), [](const TikoRun& run) {
    return !run.aborted && run.song == RecordKey::DailyGigSong && run.accuracy >= 50;
  }));
}

void TikoProfile::ImportLegacy(const std::string& folder) {
  try {
    std::string settings = JoinPath(folder, "settings.cfg");
    if (FileExists(settings)) ImportLegacySettings(*this, settings);
    std::string progress = JoinPath(folder, "progress.json");
    if (FileExists(progress)) ImportLegacyRecords(*this, progress);
  } catch (const std::exception& error) {
    LogFailure("Frühere Spielstände bleiben unverändert. Übernahme fehlgeschlagen", error);
  }
}

}  // namespace tiko

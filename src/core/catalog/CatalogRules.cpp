/*
 * Checks song feeds record by record and builds the song lists the app works with. The order
 * inside Validate matters: the head check proves that the song list exists, the identity check
 * that a song has three chart revisions, and the package rules run before anything reads the file
 * list, so later steps dereference these optionals without asking again. The Check helpers throw
 * at the first broken rule. UpgradeKnown, Combine and Merge validate first and then work on
 * copies, so a throw leaves the caller's feed and catalog as they were.
 */
#include "core/catalog/CatalogRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>

#include "base/Address.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "base/Sha256.h"
#include "base/Text.h"
#include "core/catalog/SongConnections.h"
#include "core/catalog/SongPackage.h"

namespace tiko {
namespace {

constexpr std::array<const char*, 3> kLevels = {"easy", "normal", "hard"};
constexpr std::size_t kLevelCount = kLevels.size();
constexpr std::size_t kMaxTitle = 100;
constexpr std::size_t kMaxGenre = 80;
constexpr double kMinDuration = 20;
constexpr double kMaxDuration = 900;
constexpr int kMaxUnlockLevel = 100;
constexpr double kMinArcade = 120;
constexpr double kMaxArcade = 140.001;
// Durations written by different tools may differ in the last digits.
constexpr double kDurationSlack = 0.001;

bool HasEntries(const std::optional<std::vector<std::string>>& list) { return list && !list->empty(); }

// True for an empty list as well, so the length has to be checked elsewhere: CheckIdentity does it
// for chartRevisions, HasFullCharts for fullChartRevisions.
bool AllSafeIds(const std::vector<std::string>& ids) {
  return std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return SongPackage::SafeId(id); });
}

// Two to four dot-separated non-negative 32-bit numbers.
bool VersionNumber(std::string_view text) {
  // Each round reads the number before the next dot. "1.4.2" ends with parts at 3 and passes, "7"
  // ends at 1 and fails, and a fifth number fails as soon as parts reaches 5.
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const auto part = ParseInt32(text.substr(0, dot));
    if (!part || *part < 0 || ++parts > 4) return false;
    if (dot == std::string_view::npos) return parts >= 2;
    text.remove_prefix(dot + 1);
  }
}

const Song* FindSong(const std::vector<Song>& songs, std::string_view id) {
  auto it = std::find_if(songs.begin(), songs.end(), [&](const Song& song) { return song.id == id; });
  return it == songs.end() ? nullptr : &*it;
}

bool ListsFile(const Song& song, std::string_view name) {
  const auto& files = *song.packageFiles;  // present: the package rules ran first
  return std::any_of(files.begin(), files.end(), [&](const PackageFile& file) { return file.name == name; });
}

void CheckHead(const SongFeed& feed) {
  // The null test on songs must stand before the size test, which dereferences it. With
  // VersionCode at 129 a feed asking for 129 passes and one asking for 130 is refused.
  if (feed.schema != 1 || feed.revision < 1 || feed.minVersionCode > CatalogRules::VersionCode || !feed.songs ||
      feed.songs->size() > CatalogRules::MaxSongs)
    throw InvalidData("Der Spielkatalog benötigt eine neuere App oder ist unvollständig.");
}

void CheckUpdateHint(const SongFeed& feed, const GameServer& server) {
  if (feed.latestVersion.empty() && feed.updateUrl.empty()) return;
  if (!VersionNumber(feed.latestVersion) || !CatalogRules::SafeUpdateUrl(feed.updateUrl, server))
    throw InvalidData("Ungültiger Update-Hinweis.");
}

// What the checks of one song remember of the songs before it.
struct Seen {
  std::set<std::string> ids;
  std::set<std::string> packageRevisions;
};

void CheckIdentity(const Song& song, const Song* builtIn, const Seen& seen) {
  const bool title = !IsBlank(song.title) && Utf16Length(song.title) <= kMaxTitle;
  const bool duration = std::isfinite(song.duration) && song.duration >= kMinDuration && song.duration <= kMaxDuration;
  const bool unlock = song.unlockLevel <= kMaxUnlockLevel && song.unlockLevel >= (builtIn ? 0 : 1);
  if (!SongPackage::SafeId(song.id) || seen.ids.count(song.id) > 0 || !title || Utf16Length(song.genre) > kMaxGenre ||
      !CatalogRules::SafeWebId(song.webId) || !duration || !unlock || !song.chartRevisions ||
      song.chartRevisions->size() != kLevelCount || !IsSha256Hex(song.recordingId))
    throw InvalidData("Ungültiger Song im Spielkatalog.");
}

// The texts of a song the player sees: a control character or a direction override from the
// server could hide text or turn around what is shown beside it.
void CheckShownTexts(const Song& song) {
  for (const auto& [field, text] : {std::pair{"title", &song.title}, std::pair{"genre", &song.genre}}) {
    if (HasControlCharacters(*text))
      throw InvalidData(std::string("Ungültiger Song im Spielkatalog: „") + field + "“ enthält Steuerzeichen.");
  }
}

void CheckFullCharts(const Song& song) {
  // One filled list is enough to demand the complete set: three charts, three revisions and three
  // files. For id "abc" level 0 must name "Tiko/Charts/abc-full-easy" and the package must list
  // "full-easy.json".
  if (!HasEntries(song.fullCharts) && !HasEntries(song.fullChartRevisions)) return;
  if (!song.HasFullCharts() || !AllSafeIds(*song.fullChartRevisions))
    throw InvalidData("Ungültige vollständige Notenblätter.");
  for (std::size_t level = 0; level < kLevelCount; ++level) {
    const std::string suffix = std::string("full-") + kLevels[level];
    if ((*song.fullCharts)[level] != "Tiko/Charts/" + song.id + "-" + suffix || !ListsFile(song, suffix + ".json"))
      throw InvalidData("Vollständiger Song fehlt im Paket.");
  }
}

void CheckExtreme(const Song& song) {
  // Either revision alone triggers the whole check, so the two extreme charts come together or not
  // at all.
  if (song.extremeChartRevision.empty() && song.fullExtremeChartRevision.empty()) return;
  if (!song.HasExtreme() || !song.HasFullCharts() || !SongPackage::SafeId(song.extremeChartRevision) ||
      !SongPackage::SafeId(song.fullExtremeChartRevision) || !ListsFile(song, "extreme.json") ||
      !ListsFile(song, "full-extreme.json"))
    throw InvalidData("Ungültige Extrem-Notenblätter.");
}

// An arcade duration of 0 means the cut is the whole song.
void CheckArcade(const Song& song) {
  const bool finite = std::isfinite(song.arcadeStart) && std::isfinite(song.arcadeDuration);
  if (!finite || song.arcadeStart < 0 || song.arcadeDuration < 0) throw InvalidData("Ungültiger Arcade-Ausschnitt.");
  // A cut of 130 starting at 70 fits a song of 200, since it ends at 200; starting at 71 it would
  // end at 201 and is refused.
  if (song.arcadeDuration > 0 && (song.arcadeDuration < kMinArcade || song.arcadeDuration > kMaxArcade ||
                                  song.arcadeStart + song.arcadeDuration > song.duration + kDurationSlack))
    throw InvalidData("Ungültiger Arcade-Ausschnitt.");
}

void CheckRevisions(const Song& song, const Seen& seen) {
  if (!song.packageRevision.starts_with(song.id + "-") || seen.packageRevisions.count(song.packageRevision) > 0 ||
      !AllSafeIds(*song.chartRevisions))
    throw InvalidData("Ungültige Songfassung.");
}

void CheckSongPage(const Song& song, const Song* builtIn, const GameServer& server) {
  if (builtIn && song.website.empty()) return;
  // The slash after the origin ends the host name, so a longer host that merely begins with the
  // server's name does not match. SafeUrl alone would also let the server's root page and the
  // outside sites through, while the prefix alone would let dot segments through.
  if (!song.website.starts_with(server.Origin() + "/song/") || !SongConnections::SafeUrl(song.website, server))
    throw InvalidData("Ungültige Songseite.");
}

void CheckBuiltInIdentity(const Song& song, const Song& builtIn) {
  // The negated comparison also refuses a not-a-number difference, which a plain greater-than test
  // would let pass.
  if (song.webId != builtIn.webId || song.recordingId != builtIn.recordingId || song.title != builtIn.title ||
      song.unlockLevel != builtIn.unlockLevel || !(std::abs(song.duration - builtIn.duration) <= kDurationSlack))
    throw InvalidData("Die Song-Identität wurde verändert.");
}

// A package either brings both music tracks under fixed file names or, with chartsOnly, just
// charts for a built-in song that has no package of its own, whose tracks and cover the record
// must then repeat.
void CheckMusic(const Song& song, const Song* builtIn) {
  if (!song.chartsOnly) {
    // A built-in song without a package plays its built-in stems; a package may not swap them.
    if (song.backing != "backing.ogg" || song.drums != "drums.ogg" || (builtIn && builtIn->packageRevision.empty()))
      throw InvalidData("Ungültige Musikspuren.");
    return;
  }
  if (!builtIn || !builtIn->packageRevision.empty() || song.backing != builtIn->backing ||
      song.drums != builtIn->drums || song.cover != builtIn->cover || song.charts.size() != kLevelCount)
    throw InvalidData("Das Notenpaket hat keine passenden eingebauten Musikspuren.");
  // The size test has to come first: std::equal with three iterators reads as many built-in
  // entries as the song has, here three. Further built-in charts are not compared.
  if (builtIn->charts.size() < kLevelCount ||
      !std::equal(song.charts.begin(), song.charts.end(), builtIn->charts.begin()))
    throw InvalidData("Ungültiger Notenblatt-Rückfall.");
}

void CheckSong(const Song& song, const Catalog& embedded, const GameServer& server, const Seen& seen) {
  const Song* builtIn = FindSong(embedded.songs, song.id);
  CheckIdentity(song, builtIn, seen);
  CheckShownTexts(song);
  SongPackage::Validate(song.packageRevision, song.packageBase, song.packageFiles, song.chartsOnly, server);
  CheckFullCharts(song);
  CheckExtreme(song);
  CheckArcade(song);
  CheckRevisions(song, seen);
  CheckSongPage(song, builtIn, server);
  if (builtIn) CheckBuiltInIdentity(song, *builtIn);
  CheckMusic(song, builtIn);
}

bool SameFiles(const std::optional<std::vector<PackageFile>>& a, const std::optional<std::vector<PackageFile>>& b) {
  // Absent equals only absent; an empty list is not the same as none. Order counts too, so the
  // same files listed in another order are unequal.
  if (!a || !b) return !a && !b;
  return std::equal(a->begin(), a->end(), b->begin(), b->end(), [](const PackageFile& x, const PackageFile& y) {
    return x.name == y.name && x.bytes == y.bytes && x.sha256 == y.sha256;
  });
}

// Compares every field that Song::Fields lists, so a field added there counts as a change here
// without further work.
bool SameText(const Song& a, const Song& b) { return JsonWrite(a) == JsonWrite(b); }

}  // namespace

bool CatalogRules::SafeWebId(std::string_view id) noexcept {
  return id.size() == 16 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool CatalogRules::SafeUpdateUrl(std::string_view url, const GameServer& server) {
  const auto address = CheckAddress(url, server.StrictRule());
  if (!address) return false;
  const std::string& path = address->path;
  return path == "/tiko/" || (path.starts_with("/assets/spiel/") && path.ends_with("/android.html"));
}

void CatalogRules::Validate(const SongFeed& feed, const Catalog& embedded, const GameServer& server) {
  CheckHead(feed);
  CheckUpdateHint(feed, server);
  Seen seen;
  for (const Song& song : *feed.songs) {
    CheckSong(song, embedded, server, seen);
    // Remembered only after the song's own check, otherwise it would count as a duplicate of
    // itself.
    seen.ids.insert(song.id);
    seen.packageRevisions.insert(song.packageRevision);
  }
}

bool CatalogRules::SamePackage(const Song& a, const Song& b) {
  // Title, genre and cover are not compared, so they may differ while the package counts as the
  // same.
  if (a.packageRevision != b.packageRevision || a.chartsOnly != b.chartsOnly) return false;
  for (int level = 0; level < static_cast<int>(kLevelCount); ++level) {
    if (a.Revision(level, true) != b.Revision(level, true) || a.HasFullCharts() != b.HasFullCharts()) return false;
    if (a.HasFullCharts() && a.Revision(level, false) != b.Revision(level, false)) return false;
  }
  return a.extremeChartRevision == b.extremeChartRevision && a.fullExtremeChartRevision == b.fullExtremeChartRevision &&
         SameFiles(a.packageFiles, b.packageFiles);
}

bool CatalogRules::CanUpgrade(const Song& old, const Song& next, int oldRevision, int revision) {
  // Comes before the revision test so that loading the same feed again passes: from revision 7 to
  // 7 an equal record is accepted and a changed one refused.
  if (SameText(old, next)) return true;
  if (oldRevision >= revision) return false;
  if (old.id != next.id || old.webId != next.webId || old.recordingId != next.recordingId) return false;
  if (old.packageRevision == next.packageRevision && !SamePackage(old, next)) return false;
  return !IsBlank(next.title) && std::abs(old.duration - next.duration) < kDurationSlack;
}

SongFeed CatalogRules::UpgradeKnown(const SongFeed& saved, const SongFeed& shipped, const Catalog& embedded,
                                    const GameServer& server) {
  Validate(saved, embedded, server);
  Validate(shipped, embedded, server);
  if (saved.revision >= shipped.revision) return saved;
  std::vector<Song> songs = *saved.songs;
  bool changed = false;
  for (Song& song : songs) {
    const Song* next = FindSong(*shipped.songs, song.id);
    // A shipped record that may not replace the saved one is skipped and the saved one stays,
    // whereas Combine throws in that case.
    if (next && !SameText(song, *next) && CanUpgrade(song, *next, saved.revision, shipped.revision)) {
      song = *next;
      changed = true;
    }
  }
  for (const Song& song : *shipped.songs) {
    if (FindSong(songs, song.id)) continue;
    songs.push_back(song);
    changed = true;
  }
  // Without a changed or added song the saved feed also keeps its old revision and update hint.
  if (!changed) return saved;
  return SongFeed{saved.schema,     shipped.revision,      shipped.minVersionCode,
                  std::move(songs), shipped.latestVersion, shipped.updateUrl};
}

SongFeed CatalogRules::Combine(const Catalog& embedded, const std::optional<SongFeed>& current,
                               const SongFeed& incoming, const GameServer& server) {
  Validate(incoming, embedded, server);
  // An equal revision is let through, so the same feed can be applied twice without an error.
  if (current && current->revision > incoming.revision)
    throw InvalidData("Eine ältere Katalogfassung wurde abgewiesen.");
  std::vector<Song> songs = current ? current->songs.value_or(std::vector<Song>{}) : std::vector<Song>{};
  const int currentRevision = current ? current->revision : 0;
  for (const Song& song : *incoming.songs) {
    auto listed = std::find_if(songs.begin(), songs.end(), [&](const Song& s) { return s.id == song.id; });
    if (listed != songs.end()) {
      if (!CanUpgrade(*listed, song, currentRevision, incoming.revision))
        throw InvalidData("Eine vorhandene Songfassung wurde verändert.");
      *listed = song;
      continue;
    }
    const Song* builtIn = FindSong(embedded.songs, song.id);
    // Revision 0 stands for the built-in record; a checked feed has at least 1, so it counts as
    // newer and the identity and package tests decide.
    if (builtIn && !CanUpgrade(*builtIn, song, 0, incoming.revision))
      throw InvalidData("Eine vorhandene Songfassung wurde verändert.");
    songs.push_back(song);
  }
  SongFeed result{
      1, incoming.revision, incoming.minVersionCode, std::move(songs), incoming.latestVersion, incoming.updateUrl};
  // The parts can be fine alone while their union breaks a rule: 300 saved songs plus 250 new ones
  // exceed MaxSongs, and a new song may carry the package revision of a saved one.
  Validate(result, embedded, server);
  return result;
}

Catalog CatalogRules::Merge(const Catalog& embedded, const SongFeed& feed, const GameServer& server) {
  Validate(feed, embedded, server);
  Catalog merged{embedded.schema, embedded.songs};
  const std::size_t builtInCount = merged.songs.size();
  for (const Song& song : *feed.songs) {
    // Computed anew in each round because push_back may move the vector's storage and invalidate
    // older iterators. Searching only the built-in songs is enough, as ids within a checked feed
    // are unique. Built-in "sun", "moon" and a feed with "moon", "star" give "sun", the feed's
    // "moon", "star".
    auto end = merged.songs.begin() + static_cast<std::ptrdiff_t>(builtInCount);
    auto builtIn = std::find_if(merged.songs.begin(), end, [&](const Song& s) { return s.id == song.id; });
    if (builtIn != end)
      *builtIn = song;
    else
      merged.songs.push_back(song);
  }
  return merged;
}

}  // namespace tiko

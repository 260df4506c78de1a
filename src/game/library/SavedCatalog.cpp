/*
 * Loads and saves the song catalog in the data folder, so the game has its songs without a
 * connection. A load tries the main file, then its previous copy, then the update shipped with the
 * app, and falls back to the embedded catalog; a failure is logged and leads to the next source. A
 * saved feed is upgraded from the shipped one and written back only if that changed it. The
 * installed songs live in a second file, which also has a previous copy to fall back on.
 */
#include "game/library/SavedCatalog.h"

#include <algorithm>
#include <exception>

#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/CatalogRules.h"

namespace tiko {
namespace {

constexpr const char* kSavedUnreadable = "Gespeicherter Spielkatalog konnte nicht gelesen werden";
constexpr const char* kShippedUnreadable = "App-Katalog konnte nicht geladen werden";
constexpr const char* kInstalledUnreadable = "Vorheriger Songstand konnte nicht gelesen werden";

// The shipped update when it is valid; an invalid one is logged once and left out.
std::optional<SongFeed> ShippedFeed(const std::optional<std::string>& text, const Catalog& embedded,
                                    const GameServer& server) {
  if (!text) return std::nullopt;
  try {
    SongFeed shipped = JsonRead<SongFeed>(*text);
    CatalogRules::Validate(shipped, embedded, server);
    return shipped;
  } catch (const std::exception& error) {
    LogFailure(kShippedUnreadable, error);
    return std::nullopt;
  }
}

// One candidate file: read, upgraded by the shipped feed and merged, or an exception.
SavedCatalog LoadCandidate(const std::string& path, const std::string& main, const Catalog& embedded,
                           const std::optional<SongFeed>& shipped, const GameServer& server,
                           const std::function<void(AtomicWriteStep)>& afterStep) {
  // An exception in here rejects the candidate: LoadSavedCatalog logs it and goes on to the next
  // source.
  SongFeed feed = JsonRead<SongFeed>(ReadText(path, kCatalogFileLimit));
  Catalog catalog = CatalogRules::Merge(embedded, feed, server);
  if (shipped) {
    SongFeed upgraded = CatalogRules::UpgradeKnown(feed, *shipped, embedded, server);
    const std::string text = JsonWrite(upgraded);
    // Comparing the written form finds any difference that would reach the file, so an unchanged
    // feed costs no write.
    if (text != JsonWrite(feed)) {
      // Only a feed that a trial merge accepts is written; a damaged main file never becomes the
      // ".previous" copy of a good one.
      catalog = CatalogRules::Merge(embedded, upgraded, server);
      AtomicCatalogWrite(main, text, path == main, afterStep);
      feed = std::move(upgraded);
    }
  }
  return {std::move(catalog), std::move(feed), "Spielkatalog · offline gespeichert"};
}

}  // namespace

std::string FeedPath(const std::string& dataFolder) { return JoinPath(dataFolder, "tiko-song-catalog.json"); }

void AtomicCatalogWrite(const std::string& path, const std::string& json, bool keepPrevious,
                        const std::function<void(AtomicWriteStep)>& afterStep) {
  WriteTextAtomic(path, json, {.temporarySuffix = ".next", .keepPrevious = keepPrevious, .afterStep = afterStep});
}

SavedCatalog LoadSavedCatalog(const std::string& dataFolder, const Catalog& embedded,
                              const std::optional<std::string>& shippedText, const GameServer& server,
                              const std::function<void(AtomicWriteStep)>& afterStep) {
  const std::optional<SongFeed> shipped = ShippedFeed(shippedText, embedded, server);
  const std::string main = FeedPath(dataFolder);
  for (const std::string& path : {main, main + ".previous"}) {
    try {
      // A missing file is passed over without a log entry; only one that fails to load counts as a
      // failure.
      if (!FileExists(path)) continue;
      return LoadCandidate(path, main, embedded, shipped, server, afterStep);
    } catch (const std::exception& error) {
      LogFailure(kSavedUnreadable, error);
    }
  }
  if (shipped) {
    try {
      return {CatalogRules::Merge(embedded, *shipped, server), shipped, "Spielkatalog · in der App enthalten"};
    } catch (const std::exception& error) {
      LogFailure(kShippedUnreadable, error);
    }
  }
  // No usable feed: the embedded catalog alone, with no feed and an empty status text.
  return {embedded, std::nullopt, ""};
}

std::string InstalledPath(const std::string& dataFolder) { return JoinPath(dataFolder, "tiko-installed-catalog.json"); }

SongFeed InstalledFeed(const std::map<std::string, Song>& songs, int feedRevision) {
  SongFeed feed;
  feed.schema = 1;
  feed.revision = std::max(1, feedRevision);
  feed.minVersionCode = 31;
  // Created even for an empty map, so the feed then carries an empty list rather than none.
  feed.songs.emplace();
  // The map is walked in order of id, so the same songs give the same order in the file.
  for (const auto& [id, song] : songs) feed.songs->push_back(song);
  return feed;
}

std::optional<SongFeed> LoadInstalledFeed(const std::string& dataFolder, const Catalog& embedded,
                                          const GameServer& server) {
  const std::string main = InstalledPath(dataFolder);
  for (const std::string& path : {main, main + ".previous"}) {
    try {
      if (!FileExists(path)) continue;
      SongFeed feed = JsonRead<SongFeed>(ReadText(path, kCatalogFileLimit));
      // Validated before it is returned, so a main file that breaks the rules is logged and the
      // previous copy gets its turn.
      CatalogRules::Validate(feed, embedded, server);
      return feed;
    } catch (const std::exception& error) {
      LogFailure(kInstalledUnreadable, error);
    }
  }
  return std::nullopt;
}

}  // namespace tiko

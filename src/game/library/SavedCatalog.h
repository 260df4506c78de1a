#pragma once
// The saved song feed in the data folder, as plain functions over a folder (TikoGame wraps them):
// read at start-up (the main file, then its ".previous" copy, each at most 2 MiB), upgraded by the
// catalog update shipped with the app when that is newer, and merged with the built-in catalog.
// Writes go through base's copy-then-rename, so the main file always exists and ".next" never
// stays behind.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/Files.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/GameServer.h"
#include "core/catalog/SongFeed.h"

namespace tiko {

inline constexpr std::uint64_t kCatalogFileLimit = 2'097'152;
// The feed's address on the game's web server.
inline constexpr const char* kFeedAddress = "/assets/spiel/20261016-3d/tiko/catalog/zelm-6.json";

// What start-up takes over: the catalog to show, the feed merged into it and the page's status.
struct SavedCatalog {
  Catalog catalog;
  std::optional<SongFeed> feed;
  std::string message;
};

std::string FeedPath(const std::string& dataFolder);
void AtomicCatalogWrite(const std::string& path, const std::string& json, bool keepPrevious = true,
                        const std::function<void(AtomicWriteStep)>& afterStep = {});
// Never throws: failures are logged as warnings and the next source is tried. shippedText is the
// text of the resource "Tiko/catalog-update", when the app has one.
SavedCatalog LoadSavedCatalog(const std::string& dataFolder, const Catalog& embedded,
                              const std::optional<std::string>& shippedText, const GameServer& server,
                              const std::function<void(AtomicWriteStep)>& afterStep = {});

// The installed songs' list: a feed-shaped file of one record per song id whose package was
// ready when it was entered.
std::string InstalledPath(const std::string& dataFolder);
SongFeed InstalledFeed(const std::map<std::string, Song>& songs, int feedRevision);
// The main file, else its ".previous" copy, validated against the built-in catalog; none (each
// failure warned) when neither can be used.
std::optional<SongFeed> LoadInstalledFeed(const std::string& dataFolder, const Catalog& embedded,
                                          const GameServer& server);

}  // namespace tiko

#pragma once
// Which songs the current catalog holds, shared by every profile of the app run: a restored profile
// sees the same catalog as the one it replaces. The built-in resources "Tiko/catalog" and
// "Tiko/catalog-update" are handed in as text by whoever loads resources; the profile never reads
// resources itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/catalog/Catalog.h"
#include "core/catalog/Song.h"

namespace tiko {

class TikoCatalogState {
 public:
  // Songs the chapter rules count from need a real tour: shorter lists never replace the cache.
  static constexpr std::size_t MinTourSongs = 37;

  // The texts of the built-in catalog and of the catalog update shipped with the app; none when the
  // resource is missing. Text that does not read counts as missing.
  void SetResources(const std::optional<std::string>& builtInCatalog, const std::optional<std::string>& catalogUpdate);

  // Applies the current catalog: its safe song ids become the known catalog, its songs the tour.
  void UseCatalog(const Catalog* catalog);
  // Sets the tour songs when the list has more than 36 songs.
  void SetActiveTourSongs(const std::vector<Song>* songs);
  // Whether the catalog holds the song: the known catalog once one was applied, else the built-in one.
  bool CatalogSong(std::string_view id) const;
  // The song list of the chapter rules: the cached tour, else the built-in catalog with the shipped
  // update merged in by song id (then cached), else empty.
  const std::vector<Song>& ActiveTourSongs();
  // The known catalog ids, none until a catalog is applied.
  const std::optional<std::unordered_set<std::string>>& KnownCatalog() const noexcept { return knownCatalog_; }
  // Non-empty song ids of the built-in catalog and the shipped update.
  std::unordered_set<std::string> BuiltInIds() const;

 private:
  std::optional<std::unordered_set<std::string>> knownCatalog_;
  std::optional<std::vector<Song>> cachedTourSongs_;
  std::optional<std::vector<Song>> builtInSongs_;  // none: resource missing or unreadable
  std::optional<std::vector<Song>> updateSongs_;
};

}  // namespace tiko

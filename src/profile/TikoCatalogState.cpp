/*
 * Answers which songs exist and which form the tour, from two sources: texts handed in through
 * SetResources and a catalog applied by UseCatalog. The merged tour is cached, and SetResources
 * does not clear that cache, so it belongs before the first ActiveTourSongs call.
 */
#include "profile/TikoCatalogState.h"

#include <algorithm>

#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/SongPackage.h"

namespace tiko {
namespace {

// The part of a catalog or feed text that the profile reads: its songs.
struct SongList {
  std::vector<Song> songs;
  template <class F>
  void Fields(F& f) {
    f("songs", songs);
  }
};

std::optional<std::vector<Song>> ReadSongs(const std::optional<std::string>& text, std::string_view what) {
  if (!text) return std::nullopt;
  try {
    return JsonRead<SongList>(*text).songs;
  } catch (const std::exception& error) {
    LogFailure(std::string(what) + " konnte nicht gelesen werden", error);
    return std::nullopt;
  }
}

}  // namespace

void TikoCatalogState::SetResources(const std::optional<std::string>& builtInCatalog,
                                    const std::optional<std::string>& catalogUpdate) {
  builtInSongs_ = ReadSongs(builtInCatalog, "App-Katalog");
  updateSongs_ = ReadSongs(catalogUpdate, "App-Katalog-Update");
}

void TikoCatalogState::UseCatalog(const Catalog* catalog) {
  // Emplaced before the null check: a null catalog leaves an empty set, so CatalogSong then
  // answers false for every id instead of falling back to the built-in songs.
  knownCatalog_.emplace();
  if (!catalog) return;
  for (const Song& song : catalog->songs)
    if (SongPackage::SafeId(song.id)) knownCatalog_->insert(song.id);
  SetActiveTourSongs(&catalog->songs);
}

void TikoCatalogState::SetActiveTourSongs(const std::vector<Song>* songs) {
  if (songs && songs->size() >= MinTourSongs) cachedTourSongs_ = *songs;
}

bool TikoCatalogState::CatalogSong(std::string_view id) const {
  if (knownCatalog_) return knownCatalog_->contains(std::string(id));
  if (!builtInSongs_) return false;
  for (const Song& song : *builtInSongs_)
    if (song.id == id) return true;
  return false;
}

const std::vector<Song>& TikoCatalogState::ActiveTourSongs() {
  static const std::vector<Song> none;
  if (cachedTourSongs_ && cachedTourSongs_->size() >= MinTourSongs) return *cachedTourSongs_;
  // Both lists must hold songs; a built-in catalog without a readable update gives an empty tour.
  if (!builtInSongs_ || !updateSongs_ || builtInSongs_->empty() || updateSongs_->empty()) return none;
  std::vector<Song> merged = *builtInSongs_;
  for (const Song& update : *updateSongs_) {
    // Built-in a, b with update b, c gives a, the new b, c: replaced songs keep their place, new
    // ones go last.
    auto same = std::find_if(merged.begin(), merged.end(), [&](const Song& song) { return song.id == update.id; });
    if (same != merged.end())
      *same = update;
    else
      merged.push_back(update);
  }
  // A merge under 37 songs fails the size check above and is built again on the next call.
  cachedTourSongs_ = std::move(merged);
  return *cachedTourSongs_;
}

std::unordered_set<std::string> TikoCatalogState::BuiltInIds() const {
  std::unordered_set<std::string> ids;
  for (const auto* list : {&builtInSongs_, &updateSongs_}) {
    if (!*list) continue;
    for (const Song& song : **list)
      if (!song.id.empty()) ids.insert(song.id);
  }
  return ids;
}

}  // namespace tiko

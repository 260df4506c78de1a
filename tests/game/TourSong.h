#pragma once
// A catalog song made up for the tour rules: an id, its chapter and the level that opens it.

#include <string>

#include "core/catalog/Song.h"

namespace tiko::test {

inline Song TourSong(const std::string& id, int chapter, int unlockLevel) {
  Song song;
  song.id = id;
  song.title = "Titel " + id;
  song.chapter = chapter;
  song.unlockLevel = unlockLevel;
  return song;
}

}  // namespace tiko::test

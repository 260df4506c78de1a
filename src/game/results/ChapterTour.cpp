// The chapter rules the tour and the unlocks share: how many chapters the catalog has, whether a
// chapter counts as progressed, and the caption that says what opens a locked song.

#include <algorithm>

#include "base/NumberFormat.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {

bool TikoGame::ChapterProgressed(int chapter) const {
  if (chapter == 1) return true;
  if (chapter == 2) return profile->ChapterClears() > 2;
  if (chapter < 1 || chapter > ChapterCount()) return false;
  return ChapterProgressed(chapter - 1) && ChapterDone(chapter - 1) >= ChapterGoals(chapter - 1);
}

std::string TikoGame::SongGoal(const Song& song) const {
  if (song.unlockLevel <= 0) return "Drei Startziele öffnen Nakvedo";
  int previous = std::max(song.chapter, 1) - 1;
  return "Kapitel " + NumberFormat::Invariant().Format(previous, "00") + " und Level " +
         std::to_string(song.unlockLevel) + " öffnen diesen Song";
}

bool TikoGame::ChapterOpen(int chapter) const {
  if (ChapterProgressed(chapter)) return true;
  return std::any_of(catalog.songs.begin(), catalog.songs.end(),
                     [&](const Song& song) { return SongChapter(song) == chapter && profile->SongOpen(song.id); });
}

}  // namespace tiko

// Until the collection's list pick lands: remember where the pick came from, select the song and
// open home on it. The collection replaces this under the same name.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::SelectListSong(std::int32_t index, engine::RawImage* cover) {
  (void)cover;
  if (index < 0 || index >= static_cast<int>(catalog.songs.size())) return;
  CaptureSongOrigin();
  songIndex = index;
  MainMenu();
}

}  // namespace tiko

// The custom setlist builder is built by its own feature; it replaces this under the same name.

#include "game/shell/TikoGame.h"

namespace tiko {

// Records the chapter until the setlist builder lands, so a test sees the press.
void TikoGame::OpenCustomSetlistBuilder(int chapter) { customGigChapter = chapter; }

}  // namespace tiko

// Neighbours of the progress page whose features are built elsewhere: the custom setlist builder
// and the trophy and streak pages. Their features replace them under the same names.

#include "game/shell/TikoGame.h"

namespace tiko {

// Records the chapter until the setlist builder lands, so a test sees the press.
void TikoGame::OpenCustomSetlistBuilder(int chapter) { customGigChapter = chapter; }

void TikoGame::TrophyScreen() { PlainPage("trophies", "Deine Trophäen"); }
void TikoGame::StreakScreen() { PlainPage("streak", "Deine Tages-Serie"); }

}  // namespace tiko

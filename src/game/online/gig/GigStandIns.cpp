// The modes page as far as the setlist builder's way back needs it: a plain page until the radio
// pages bring the real one under the same name.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::ModesScreen() { PlainPage("modes", "Spielmodi"); }

}  // namespace tiko

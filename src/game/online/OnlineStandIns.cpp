// The radio lobby as far as the arena page needs it before the radio pages land: the plain page
// the other radio entries open today. The radio pages replace it under the same name.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::RadioLobbyScreen() { PlainPage("radio-lobby", "Radio-Jam"); }

}  // namespace tiko

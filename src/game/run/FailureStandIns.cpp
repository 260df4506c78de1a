// The failure road's neighbours as far as it needs them before they land: the revive lounge
// (opening it is recorded) and the radio jam's end. Each is replaced under the same name by the
// feature that owns it.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::OpenLiveLounge(bool revive) { openedLiveLounges.push_back(revive); }
void TikoGame::EndRadio() {}

}  // namespace tiko

// The failure road's neighbours as far as it needs them before they land: the radio jam's end
// and the daily gig's restart. Each is replaced under the same name by the feature that owns it.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::EndRadio() {}
void TikoGame::BeginDailyGig(bool fromLobby) { (void)fromLobby; }

}  // namespace tiko

// The radio jam as far as its lobby and result page need it until the jam itself lands: a start
// only logs and shows the loading page, and the stage-song offer does nothing.

#include "base/Log.h"
#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::BeginRadio(bool forceLocal) {
  LogInfo(std::string("Radio-Jam angefragt") + (forceLocal ? " (lokal)" : ""));
  PlainPage("radio-loading", "Dein Radio-Jam");
}

void TikoGame::PlayRadioSongOnStage(std::int32_t index) { (void)index; }

}  // namespace tiko

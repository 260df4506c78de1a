// Online play as far as the shell and the back key need it now: the arena tab as a plain page (the
// lounge's arena button only pauses the lounge) and every overlay query false. The online features
// replace them under the same names.

#include "core/online/LiveLoungeSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

void DestroyOverlay(engine::RectTransform*& overlay) {
  if (overlay != nullptr) engine::Object::Destroy(&overlay->Owner());
  overlay = nullptr;
}

}  // namespace

void TikoGame::OpenArenaTab() {
  CloseArena();
  PlainPage("arena", "Live-Arena");
}

void TikoGame::CloseArena() {
  DestroyOverlay(arenaOverlay);
  CloseRadioPicker();
}

void TikoGame::OpenArena() { PauseLiveLounge(); }
void TikoGame::CloseRadioPicker() { DestroyOverlay(radioPicker); }

}  // namespace tiko

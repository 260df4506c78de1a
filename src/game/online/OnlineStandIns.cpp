// Online play as far as the shell and the back key need it now: the arena tab as a plain page, no
// competitions yet, and every overlay query false. The online
// features replace them under the same names.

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

void TikoGame::InitialiseCompetition() {}

void TikoGame::OpenArenaTab() {
  CloseArena();
  PlainPage("arena", "Live-Arena");
}

void TikoGame::CloseArena() {
  DestroyOverlay(arenaOverlay);
  CloseRadioPicker();
}

void TikoGame::ClearDailyGig() {
  gigActive = false;
  gigResult = false;
}

void TikoGame::PauseLiveLounge() {}
void TikoGame::CancelLiveLounge() { lounge.reset(); }
void TikoGame::CloseRadioPicker() { DestroyOverlay(radioPicker); }
void TikoGame::CloseResultBroadcast() { DestroyOverlay(resultBroadcast); }
void TikoGame::CloseCompetitionReward() { DestroyOverlay(competitionReward); }
void TikoGame::BackFromPlayerBoard() { ReturnToSongOrigin(); }

}  // namespace tiko

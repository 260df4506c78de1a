// Online play as far as the shell and the back key need it now: the arena tab as a plain page (the
// lounge's arena button only pauses the lounge), no competitions yet, every overlay query false,
// and no daily gig for a revive lounge. The online features replace them under the same names.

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

void TikoGame::OpenArena() { PauseLiveLounge(); }
bool TikoGame::GigLoungeChoice(Song& song, double& start) const {
  (void)song;
  (void)start;
  return false;
}
const Song* TikoGame::GigSegmentSong() const { return nullptr; }
void TikoGame::CloseRadioPicker() { DestroyOverlay(radioPicker); }
void TikoGame::CloseResultBroadcast() { DestroyOverlay(resultBroadcast); }
void TikoGame::CloseCompetitionReward() { DestroyOverlay(competitionReward); }
void TikoGame::BackFromPlayerBoard() { ReturnToSongOrigin(); }

}  // namespace tiko

// The run's neighbours as far as the run needs them before they land: the result save, the
// medal badge, competitions, song access and start requests. Each is replaced under the same name
// by the feature that owns it.

#include "base/Log.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::TickCompetition() {
  // The clock reads 0 in the completion moment: nothing to sample then.
  if (!playing || paused || practice || radioActive || encoreActive || completionUntil > 0) return;
  TickGoldFinale(audioClock->AudioNow());
}

void TikoGame::UpdateArena() {}

void TikoGame::ResetCompetitionTrace() {
  runTrace.clear();
  finaleEntered = false;
  finaleBroken = false;
}

}  // namespace tiko

// The failure road's neighbours as far as it needs them before they land: the reach of the run
// (its stored best is not read yet, so no previous best is known), the revive lounge (opening it
// is recorded), the radio jam's end and the daily gig's restart. Each is replaced under the same
// name by the feature that owns it.

#include <algorithm>
#include <cmath>

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::RecordReach(double songTime) { (void)songTime; }

std::int32_t TikoGame::ReachPercent(double songTime) const {
  double duration = chart ? chart->duration : 0;
  double percent = std::nearbyint(songTime / std::max(0.1, duration) * 100);
  return percent >= 100 ? 99 : percent < 2 ? 1 : static_cast<std::int32_t>(percent);
}

bool TikoGame::ReachIsNewBest(double songTime) const {
  if (runReachBefore <= 0) return false;
  double duration = chart ? chart->duration : 0;
  return songTime / std::max(0.1, duration) > runReachBefore + 0.005;
}

void TikoGame::OpenLiveLounge(bool revive) { openedLiveLounges.push_back(revive); }
void TikoGame::EndRadio() {}
void TikoGame::BeginDailyGig(bool fromLobby) { (void)fromLobby; }

}  // namespace tiko

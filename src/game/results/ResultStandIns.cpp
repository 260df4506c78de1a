// The result page's neighbours as far as it needs them now: the
// leaderboard queue and pages it opens and the season line. Their features replace
// them under the same names.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::QueueCompetition() {}
void TikoGame::PlayerLeaderboard(bool fromResult, bool daily) {
  (void)fromResult;
  (void)daily;
  PlainPage("leaderboard", "Spieler · Top 10");
}
void TikoGame::OpenWeekly() { PlainPage("weekly", "Deine Wochenziele"); }
std::string TikoGame::SeasonResultLine() const { return ""; }

}  // namespace tiko

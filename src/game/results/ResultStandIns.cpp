// The result page's neighbours as far as it needs them now: the leaderboard queue and pages
// it opens, the season line and the gig titles. Their features replace them under the same
// names.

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

std::string TikoGame::GigSongsSubtitle() const {
  if (gigSongs.size() != 3) return "";
  return gigSongs[0].title + " · " + gigSongs[1].title + " · " + gigSongs[2].title;
}

}  // namespace tiko

// Neighbours of the progress page whose features are built elsewhere: the studio, stage and
// level-reward pages, the wallet's saving caption, the custom setlist builder, the season tab and
// the trophy and streak pages. Their features replace them under the same names.

#include "game/shell/TikoGame.h"

namespace tiko {

std::string TikoGame::WishCaption() const { return "Spare auf deinen nächsten Wunsch."; }

void TikoGame::OpenBackstage() {
  if (shellPage != "backstage") backstageOrigin = shellPage;
  PlainPage("backstage", "Dein 3D-Studio");
}

void TikoGame::OpenStageSettings() { OpenBackstage(); }
void TikoGame::StageRewardsScreen() { PlainPage("stage-rewards", "Deine Bühnen"); }

// Records the chapter until the setlist builder lands, so a test sees the press.
void TikoGame::OpenCustomSetlistBuilder(int chapter) { customGigChapter = chapter; }

// Until the explore shelves land: every open catalog song in catalog order, on normal.
std::vector<TikoGame::ExploreCandidate> TikoGame::ExploreCandidates(ExploreShelf shelf) {
  (void)shelf;
  std::vector<ExploreCandidate> candidates;
  for (int i = 0; i < static_cast<int>(catalog.songs.size()); ++i)
    if (SongOpen(catalog.songs[static_cast<std::size_t>(i)])) candidates.push_back({i, 1});
  return candidates;
}

// Records the pick until the explore start lands, so a test sees what would be played.
void TikoGame::StartExplore(const ExploreCandidate& candidate) { lastExploreStart = candidate; }

void TikoGame::TrophyScreen() { PlainPage("trophies", "Deine Trophäen"); }
void TikoGame::StreakScreen() { PlainPage("streak", "Deine Tages-Serie"); }

}  // namespace tiko

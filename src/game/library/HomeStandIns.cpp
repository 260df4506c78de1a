// Stand-ins the home page reaches before their own features land: the preview toggle of the
// settings, the first practice of the explore page and the daily gig's setlist replace these under the same names.

#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::TogglePreview() {
  profile->previews = !profile->previews;
  SaveSettings();
  if (songPreview == nullptr) return;
  songPreview->Configure(profile->previews, profile->previewVolume);
  if (!profile->previews) return songPreview->Stop(false);
  if (const Song* song = HeroSong()) PlaySongPreview(*song);
}

void TikoGame::StartFirstPractice() {
  // Until the guided first practice lands, the welcome's practice opens the practice page.
  profile->tutorialSeen = true;
  SaveSettings();
  MainMenu();
  PracticeScreen();
}

std::vector<std::string> TikoGame::DailySongs() const {
  // The daily gig's setlist comes with the daily gig.
  return {};
}

}  // namespace tiko

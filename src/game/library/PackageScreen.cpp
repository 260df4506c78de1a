// The package page of the selected song as plain as the catalog page needs it: the song, the
// store's state and one button that installs its current package. The downloads feature builds
// the full page under the same name.

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::PackageScreen() {
  const Song* selected = SelectedSong();
  if (selected == nullptr) return;
  const Song song = *selected;
  engine::RectTransform* page = Shell("Dein neuer Song", "package", false);
  Copy(song.title, *page, 44, 0, 0.6f, 1, 0.1f, true, engine::TextAnchor::MiddleCenter);
  const bool ready = packages == nullptr || packages->Ready(song);
  std::string state = ready ? "Bereit · jetzt auch offline spielbar" : packages->Message;
  Copy(state, *page, 28, 0, 0.45f, 1, 0.1f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  if (!ready && !packages->Busy)
    ActionButton(
        "Song laden", *page,
        [this, song] {
          StartRoutine(packages->Install(
              song, [this] { return !playing && !preparing; }, PlayableSong(song)));
          PackageScreen();
        },
        0, 0.2f, 1, 0.07f, true);
}

}  // namespace tiko

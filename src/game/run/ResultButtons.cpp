// The result pages' quiet buttons and the focus caption under a result.

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {

// Strips a button to its text while leaving its components in place: the image turns transparent
// and the panel finishes, inactive ones included, are switched off. Text may shrink to 20, so size
// should not be smaller than that.
void TikoGame::QuietResultButton(engine::Button& button, int size) {
  if (auto* image = button.Owner().GetComponent<engine::Image>()) image->SetColor({0, 0, 0, 0});
  for (TikoPanelFinish* finish : button.Owner().GetComponentsInChildren<TikoPanelFinish>(true))
    finish->SetEnabled(false);
  if (auto* text = button.Owner().GetComponentInChildren<engine::Text>(true)) {
    text->SetFontSize(size);
    text->SetBestFit(true, 20, size);
  }
}

// The order of tests is the priority when several flags are set: an aborted run comes first, and a
// newly opened full song hides a level opened by the same run. Without a song the caption is
// empty.
std::string TikoGame::ResultFocusCaption() const {
  if (lastRun && lastRun->aborted) return "Neuer Versuch · in deinem Tempo";
  if (practice) return "Deine Passage · sicherer mit jedem Versuch";
  if (gigResult) return "Drei Songs verbunden · dein gemeinsamer Auftritt";
  if (openedFullSong) return "Neu: Voller Song · direkt weiterspielen";
  if (openedExtreme) return "Neu: Extrem · deine härteste Herausforderung";
  if (openedHard) return "Neu: Schwer · deine nächste Herausforderung";
  if (openedNormal) return "Neu: Normal · deine nächste Herausforderung";
  std::optional<Song> song = ResultSong();
  return song ? FocusDetail(*song) : "";
}

}  // namespace tiko

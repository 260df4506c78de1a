// The backstage studio as far as the wallet reaches it now: a plain page that remembers where it
// was opened from, and plain colour swatches for the style miniatures. The studio page with its
// live window and the portraits replace these under the same names.

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/BackstageItem.h"

namespace tiko {

void TikoGame::OpenBackstage() {
  if (playing || preparing) return;
  if (!BackstageOpen()) backstageOrigin = shellPage;
  PlainPage("backstage", "Dein 3D-Studio");
}

bool TikoGame::BackstageOpen() const { return shellPage == "backstage"; }

// The studio opened from the wallet goes back to the wallet, whose own origin still holds.
void TikoGame::CloseBackstage() {
  studioTest = false;
  previewedStageTheme.clear();
  RestoreStudioMask();
  ApplyBackstage();
  if (backstageOrigin == "wallet") return WalletScreen();
  if (backstageOrigin == "result") {
    if (stage != nullptr) stage->SetVisible(false);
    return ResultScreen();
  }
  if (backstageOrigin == "progress") return ProgressScreen();
  if (backstageOrigin == "collection") return Collection();
  MainMenu();
}

// Nothing hides the stage from the main camera until the live window lands.
void TikoGame::RestoreStudioMask() {}

engine::RectTransform* TikoGame::StylePortrait(engine::RectTransform& parent, const BackstageItem& item, float x,
                                               float y, float w, float h) {
  engine::RectTransform* frame =
      FixedPanel("Material miniature", parent, {item.Accent.r, item.Accent.g, item.Accent.b, 1}, x, y, w, h);
  frame->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  engine::RectTransform* face =
      FixedPanel("Material face", *frame, {item.Tap.r, item.Tap.g, item.Tap.b, 1}, 0.1f, 0.1f, 0.8f, 0.8f);
  face->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  return frame;
}

}  // namespace tiko

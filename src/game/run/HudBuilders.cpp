// The in-run HUD as far as start-up and the layout need it now: the named objects and the fields
// that the responsive layout moves, without their motion. The full HUD comes with the run.

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStageLyrics.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"

namespace tiko {

void TikoGame::BuildRewindHud() {
  FixedPanel("Rewind studio banner", *hud, TikoMenuDesign::Sheet, 0.1f, 0.6f, 0.8f, 0.08f)->Owner().SetActive(false);
}

void TikoGame::BuildStageLyrics() {
  Owner().GetOrAddComponent<TikoStageLyrics>();
  FixedPanel("Stage lyrics", *hud, {0, 0, 0, 0}, 0.05f, 0.66f, 0.9f, 0.06f);
}

void TikoGame::BuildCompactHud() {}

void TikoGame::LayoutCompactHud() {}

}  // namespace tiko

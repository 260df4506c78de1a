// The stage lyrics, built once with the canvas: they read the medal bar and the score as the
// header to keep clear of.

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

void TikoGame::BuildStageLyrics() {
  auto* lyrics = Owner().GetOrAddComponent<TikoStageLyrics>();
  lyrics->Build(*hud, font, stage, MedalBar(), &scoreText->GetRectTransform());
}

}  // namespace tiko

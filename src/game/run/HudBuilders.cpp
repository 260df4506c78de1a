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

void TikoGame::BuildHitFeedback() {
  FixedPanel("Central judgement", *hud, {0, 0, 0, 0}, 0.3f, 0.45f, 0.4f, 0.1f);
  FixedPanel("Flow meter", *hud, {0, 0, 0, 0}, 0.35f, 0.42f, 0.3f, 0.02f);
  FixedPanel("Timing dot", *hud, gold, 0.49f, 0.4f, 0.02f, 0.012f);
}

void TikoGame::JourneyHud() {
  FixedPanel("Reading veil", *hud, {0, 0, 0, 0.2f}, 0, 0.86f, 1, 0.14f);
  engine::RectTransform* chase = FixedPanel("Medal chase", *hud, TikoMenuDesign::Inset, 0.27f, 0.89f, 0.46f, 0.003f);
  medalProgress = FixedPanel("Score progress", *chase, gold, 0, 0, 1, 1)->Owner().GetComponent<engine::Image>();
  songProgressTrack = FixedPanel("Song progress", *hud, TikoMenuDesign::Inset, 0.035f, 0.765f, 0.19f, 0.018f);
  for (std::size_t i = 0; i < 4; ++i) {
    float x = 0.27f + 0.46f * static_cast<float>(i + 1) / 4 - 0.02f;
    engine::RectTransform* badge =
        FixedPanel("Medal rank " + std::to_string(i + 1), *hud, TikoMenuDesign::Surface, x, 0.895f, 0.04f, 0.022f);
    medalMarks[i] = badge->Owner().AddComponent<engine::CanvasGroup>();
    medalTargets[i] = Copy("", *badge, 20, 0, 0, 1, 1, true, engine::TextAnchor::MiddleCenter);
  }
}

void TikoGame::BuildArtistPace() { FixedPanel("Artist pace", *hud, {0, 0, 0, 0}, 0.035f, 0.74f, 0.19f, 0.02f); }

void TikoGame::BuildStageLyrics() {
  Owner().GetOrAddComponent<TikoStageLyrics>();
  FixedPanel("Stage lyrics", *hud, {0, 0, 0, 0}, 0.05f, 0.66f, 0.9f, 0.06f);
}

void TikoGame::BuildCompactHud() {}

void TikoGame::LayoutCompactHud() {}

}  // namespace tiko

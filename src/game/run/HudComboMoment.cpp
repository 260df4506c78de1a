// The combo moment: at every combo milestone a large golden number tilts in between the hit line
// and the judgement badge, holds, and lifts away; notices wait while it shows.

#include <algorithm>
#include <cmath>

#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/HudParts.h"
#include "game/run/TikoComboDigits.h"
#include "game/run/TikoHudLines.h"
#include "game/run/TikoHudWidgets.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::Vector2;
using hudparts::SetScale;
using S = TikoContactMotion;

// Plays one animated milestone number at a time over the running stage. The widgets are built once
// and kept at alpha 0; each milestone fills in the text, measures the free gap on screen and
// starts a clock that the per-frame update turns into scale, tilt, height and alpha. That clock,
// comboMomentAge, is the shared state: below zero means nothing is playing. With reduced effects,
// or before the widgets exist, a plain notice takes the animation's place.
constexpr float kMomentSeconds = 1.28f;

void Outlined(engine::Text& text) {
  auto* outline = text.Owner().AddComponent<engine::Outline>();
  outline->SetEffectColor({0, 0, 0, 0.85f});
  outline->SetEffectDistance({1.5f, -1.5f});
  text.SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  text.SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
}

// A font size from a share of the moment's height, within its range; the half step below the
// range's floor rounds down to it.
int FittedFont(float value, int low, int high) {
  int size = static_cast<int>(std::nearbyint(value));
  return std::clamp(size, low, high);
}

}  // namespace

void TikoGame::BuildComboMoments() {
  comboMomentRoot = hudparts::Node("Blender combo milestone", *hud);
  comboMomentRoot->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
  comboMomentRoot->SetPivot({0.5f, 0.5f});
  comboMomentRoot->SetSizeDelta({640, 180});
  comboMomentAlpha = comboMomentRoot->Owner().AddComponent<engine::CanvasGroup>();
  comboMomentAlpha->SetAlpha(0);
  // The root stays in the hierarchy at alpha 0 between milestones, so it must not catch touches
  // meant for what lies under it.
  comboMomentAlpha->SetBlocksRaycasts(false);
  comboMomentAlpha->SetInteractable(false);
  RectTransform* number = hudparts::Node("Blender gold number", *comboMomentRoot);
  Anchor(*number, 0, 0, 0.55f, 1);
  comboMomentDigits = number->Owner().AddComponent<TikoComboDigits>();
  comboMomentCaption =
      Copy("KOMBO", *comboMomentRoot, 44, 0.6f, 0.44f, 0.4f, 0.4f, true, engine::TextAnchor::MiddleLeft);
  comboMomentCaption->SetColor({1, 0.92f, 0.74f, 1});
  comboMomentDetail = Copy("", *comboMomentRoot, 23, 0.6f, 0.15f, 0.4f, 0.22f, true, engine::TextAnchor::MiddleLeft);
  comboMomentDetail->SetColor(gold);
  Outlined(*comboMomentCaption);
  Outlined(*comboMomentDetail);
}

void TikoGame::PresentComboMilestone(std::int32_t milestone) {
  bool inFlow = hitFeel.InFlow();
  // The reset also ends a moment still playing from an earlier milestone, so the notice does not
  // appear next to it.
  if (reducedEffects() || comboMomentRoot == nullptr) {
    ResetComboMoment();
    ShowHudNotice(TikoHudLines::MilestoneNotice(milestone, inFlow), 1.65f);
    return;
  }
  comboMomentDigits->SetNumber(milestone);
  comboMomentDetail->SetText(!inFlow ? "" : milestone > 199 ? "VOLLER FLOW" : "IM FLOW");
  // Measured again for each milestone, and before the first update, which reads the size and base
  // position set here.
  LayoutComboMoment();
  comboMomentAge = 0;
  comboRingLife = 0.55f;
  ++comboMomentEvents;
  SuppressComboNotices();
  stage->ComboBurst(audioClock->VisualNow(), milestone);
  PlayLiveStageCue(milestone < 100 ? "row" : "shimmer", milestone < 100 ? 0.36f : 0.52f);
  // Applies the pose for age 0 at once (scale 0.52, alpha 0), so no pose left from the previous
  // moment is drawn.
  UpdateComboMoment(0);
}

float TikoGame::ReceptorsBottom() {
  // The search runs only while the list is empty; afterwards the cached pointers are reused.
  if (receptorRenderers.empty() && stage != nullptr) {
    for (engine::Renderer* r : stage->Owner().GetComponentsInChildren<engine::Renderer>(true))
      if (r->Owner().Name().starts_with("Receptor")) receptorRenderers.push_back(r);
  }
  engine::Camera* camera = engine::Camera::Main();
  auto H = static_cast<float>(engine::Screen::Height());
  if (camera == nullptr || receptorRenderers.empty()) return H;
  float lowest = H;
  for (engine::Renderer* r : receptorRenderers) {
    engine::Bounds b = r->WorldBounds();
    engine::Vector3 lo = b.Min(), hi = b.Max();
    // The bits of k pick the corner: k = 5 takes hi.x, lo.y, hi.z. All eight are projected because
    // perspective can make any of them the lowest on screen.
    for (int k = 0; k < 8; ++k) {
      engine::Vector3 corner{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
      lowest = std::min(lowest, camera->WorldToScreenPoint(corner).y);
    }
  }
  return lowest;
}

void TikoGame::LayoutComboMoment() {
  // Brings the layout up to date first, since the badge's corners are read right below.
  engine::Canvas::UpdateAll();
  float bottom = centralFeedbackRoot != nullptr ? centralFeedbackRoot->WorldCorners()[1].y : 0;
  float top = ReceptorsBottom();
  bottom += 12;
  top -= 12;
  float scale = std::max(0.01f, canvas->ScaleFactor());
  // Screen pixels become canvas units here. A gap of 400 pixels at scale factor 2 gives 200 units,
  // then 200 / 1.3 = 154, under the cap of 180; the caption's 46 is then clamped to 44. An
  // inverted gap still yields a positive height.
  float height = std::min(std::max(1.0f, top - bottom) / scale / 1.3f, 180.0f);
  float width = std::min(0.9f * hud->Size().x, 640.0f);
  comboMomentRoot->SetSizeDelta({width, height});
  comboMomentCaption->SetFontSize(FittedFont(0.3f * height, 26, 44));
  comboMomentDetail->SetFontSize(FittedFont(0.16f * height, 18, 23));
  Vector2 centre{static_cast<float>(engine::Screen::Width()) / 2, (top + bottom) / 2};
  comboMomentBase = hud->ScreenToLocal(centre).value_or(Vector2{0, 0});
}

void TikoGame::UpdateComboMoment(float dt) {
  // The ring decays before the early return, so it runs out even when no moment is playing.
  comboRingLife = std::max(0.0f, comboRingLife - dt);
  if (comboMomentAge < 0 || comboMomentRoot == nullptr) return;
  if (reducedEffects()) {
    ResetComboMoment();
    return;
  }
  comboMomentAge += dt;
  float age = comboMomentAge;
  if (age >= kMomentSeconds) {
    comboMomentAge = -1;
    comboMomentAlpha->SetAlpha(0);
    return;
  }
  // Grows from 0.52 to 1.1 in 0.22 s, then settles to 1 by 0.37 s.
  float scale = age < 0.22f   ? 0.52f + 0.58f * S::Smooth(age / 0.22f)
                : age < 0.37f ? 1.1f - 0.1f * S::Smooth((age - 0.22f) / 0.15f)
                              : 1.0f;
  SetScale(*comboMomentRoot, scale);
  // The exit starts at 0.98 and takes 0.3, ending exactly at kMomentSeconds; change these together
  // or the fade is cut short.
  float out = S::Smooth((age - 0.98f) / 0.3f);
  float tilt = 72 - 72 * S::Smooth(age / 0.3f) - 18 * out;
  comboMomentRoot->Owner().SetLocalEulerAngles({tilt, 0, 0});
  float lift = 0.1f * comboMomentRoot->SizeDelta().y;
  // Starts a tenth of the height below the base, reaches it at 0.25 s and leaves to a tenth above.
  comboMomentRoot->SetAnchoredPosition(
      {comboMomentBase.x, comboMomentBase.y + lift * (std::clamp(4 * age, 0.0f, 1.0f) - 1) + lift * out});
  comboMomentAlpha->SetAlpha(std::min(std::clamp(age / 0.055f, 0.0f, 1.0f), 1 - out));
  comboMomentDigits->SetSheen(age);
}

void TikoGame::ResetComboMoment() {
  comboMomentAge = -1;
  comboRingLife = 0;
  if (comboMomentRoot != nullptr) {
    comboMomentAlpha->SetAlpha(0);
    SetScale(*comboMomentRoot, 1);
    comboMomentRoot->Owner().SetLocalEulerAngles({0, 0, 0});
  }
  if (stage != nullptr) stage->ResetComboMoments();
}

}  // namespace tiko

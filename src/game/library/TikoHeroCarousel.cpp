/*
 * Moves three cards by one shared offset, which either follows the finger through Drag or is
 * sprung towards a target by Update. Select and Return set the target and start the spring, while
 * Flick only supplies its starting speed. A pending selection blocks Drag, Select and Return until
 * it lands or is completed or reset.
 */
#include "game/library/TikoHeroCarousel.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace tiko {

namespace {

constexpr float kSpacing = 0.65f;  // of the carousel's width between two cards
constexpr float kSmoothTime = 0.1f, kReducedSmoothTime = 0.045f;
constexpr float kRestDistance = 0.7f, kRestSpeed = 12;

}  // namespace

float TikoHeroCarousel::CardDistance() const { return kSpacing * engine::RectTransform::Of(Owner())->GetRect().width; }

float TikoHeroCarousel::ScaleFactor() const {
  auto* canvas = Owner().GetComponentInParent<engine::Canvas>();
  float scale = canvas != nullptr ? canvas->ScaleFactor() : 1;
  return scale > 0 ? scale : 1;
}

bool TikoHeroCarousel::InMotion() const { return moving || std::abs(offset) > kRestDistance; }

void TikoHeroCarousel::Layout() {
  // A carousel that has no width yet would otherwise divide by zero.
  float w = std::max(CardDistance(), 1.0f);
  Progress.Raise(offset / w);
  for (int step = -1; step <= 1; ++step) {
    auto card = static_cast<std::size_t>(step + 1);
    // With the offset at -0.5 of a card distance, the middle and next cards both get closeness
    // 0.5, so scale 0.93 and alpha 0.62, and the previous card gets 0.
    float closeness = std::clamp(1 - std::min(1.0f, std::abs(offset / w + static_cast<float>(step))), 0.0f, 1.0f);
    if (engine::RectTransform* mount = Cards[card]) {
      mount->SetAnchoredPosition({offset, mount->AnchoredPosition().y});
      float scale = 0.86f + 0.14f * closeness;
      mount->Owner().SetLocalScale({scale, scale, 1});
    }
    if (engine::CanvasGroup* shade = Shades[card]) shade->SetAlpha(0.24f + 0.76f * closeness);
  }
}

void TikoHeroCarousel::Drag(float pixels) {
  if (selection != 0) return;
  moving = false;
  float w = CardDistance();
  offset = std::clamp(pixels / ScaleFactor(), -w, w);
  Layout();
}

void TikoHeroCarousel::Flick(float pixelsPerSecond) {
  float w = CardDistance();
  velocity = std::clamp(pixelsPerSecond / ScaleFactor(), -8 * w, 8 * w);
}

void TikoHeroCarousel::Select(int step) {
  if (selection != 0) return;
  selection = step;
  // Step +1 shifts the track one card distance to the left, which brings the next card to the
  // middle.
  target = -static_cast<float>(step) * CardDistance();
  moving = true;
}

void TikoHeroCarousel::Return() {
  if (selection != 0) return;
  target = 0;
  moving = true;
}

int TikoHeroCarousel::Rest() {
  // The step is read before the reset clears it, so CompleteSelection can still report it.
  int step = selection;
  offset = target = velocity = 0;
  moving = false;
  selection = 0;
  Layout();
  return step;
}

void TikoHeroCarousel::CompleteSelection() {
  int step = Rest();
  if (step != 0) Selected.Raise(step);
}

void TikoHeroCarousel::ResetSelection() { Rest(); }

void TikoHeroCarousel::Update() {
  if (!moving) return;
  float smooth = Reduced ? kReducedSmoothTime : kSmoothTime;
  offset = engine::Mathf::SmoothDamp(offset, target, velocity, smooth, engine::Time::UnscaledDelta());
  if (std::abs(offset - target) < kRestDistance && std::abs(velocity) < kRestSpeed) {
    offset = target;
    moving = false;
    int step = selection;
    // The selection is cleared before the event, so a listener finds the carousel settled and may
    // select again. The offset still stands at the landed card here, whereas CompleteSelection
    // recentres first.
    selection = 0;
    Layout();
    if (step != 0) Selected.Raise(step);
    return;
  }
  Layout();
}

}  // namespace tiko

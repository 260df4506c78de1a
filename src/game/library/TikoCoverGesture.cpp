/*
 * Follows one pointer from press to release and turns its path into events. Dragging updates the
 * offset, the largest distance and the speed; the release judges them and raises either Flick and
 * Change or DragCancelled. The release also sets the blocked flag that the click handler reads, so
 * it has to come before the click.
 */
#include "game/library/TikoCoverGesture.h"

#include <algorithm>
#include <cmath>

#include "engine/app/App.h"
#include "engine/app/Time.h"

namespace tiko {

namespace {

constexpr float kTapTravel = 20;       // pixels; a finger that went further is no tap
constexpr float kQuickWindow = 0.12f;  // seconds since the last move for a swipe to count as quick
constexpr float kQuickDistance = 12;   // pixels a quick swipe must still cover
constexpr float kSideways = 1.25f;     // horizontal over vertical travel of a song change

}  // namespace

// Example: a width of 1080 gives 86.4 pixels, 400 is raised to 36 and 2000 is cut to 120.
float TikoCoverGesture::Threshold(float screenWidth) { return std::clamp(0.08f * screenWidth, 36.0f, 120.0f); }

void TikoCoverGesture::OnPointerDown(engine::PointerEventData& e) {
  // A second finger is ignored until the first press ends, so it cannot move the origin.
  if (pressed) return;
  engine::Button::OnPointerDown(e);
  pressed = true;
  blocked = false;
  travel = velocity = 0;
  lastMove = engine::Time::UnscaledTime();
  pointer = e.pointerId;
  origin = e.position;
  delta = {};
}

void TikoCoverGesture::Follow(const engine::PointerEventData& e) {
  delta = e.position - origin;
  // Keeps the maximum, so a finger that wanders off and returns still does not count as a tap.
  travel = std::max(travel, delta.Magnitude());
}

void TikoCoverGesture::OnBeginDrag(engine::PointerEventData& e) { OnDrag(e); }

void TikoCoverGesture::OnDrag(engine::PointerEventData& e) {
  if (!pressed || e.pointerId != pointer) return;
  Follow(e);
  // The lower bound avoids a division by zero when no time has passed.
  velocity = e.delta.x / std::max(engine::Time::UnscaledDelta(), 0.001f);
  lastMove = engine::Time::UnscaledTime();
  DragProgress.Raise(delta.x);
}

bool TikoCoverGesture::Quick(float screenWidth) const {
  bool recent = engine::Time::UnscaledTime() - lastMove < kQuickWindow;
  bool sameWay = (velocity >= 0) == (delta.x >= 0);
  // The speed must exceed one screen width per second and point the same way as the whole offset,
  // so a flick back towards the origin does not count.
  return recent && std::abs(velocity) > screenWidth && std::abs(delta.x) > kQuickDistance && sameWay;
}

void TikoCoverGesture::OnPointerUp(engine::PointerEventData& e) {
  if (!pressed || e.pointerId != pointer) return;
  engine::Button::OnPointerUp(e);
  pressed = false;
  Follow(e);
  blocked = travel >= kTapTravel;
  auto width = static_cast<float>(engine::Screen::Width());
  bool far = Quick(width) || std::abs(delta.x) >= Threshold(width);
  if (far && std::abs(delta.x) > kSideways * std::abs(delta.y)) {
    blocked = true;
    Flick.Raise(velocity);
    // Dragging left brings the next song: an offset of (-100, 30) at width 1080 passes 86.4 and
    // 1.25 x 30 = 37.5, and raises +1.
    Change.Raise(delta.x < 0 ? 1 : -1);
    return;
  }
  DragCancelled.Raise();
}

void TikoCoverGesture::OnEndDrag(engine::PointerEventData& e) {
  (void)e;
  DragCancelled.Raise();
}

void TikoCoverGesture::OnPointerClick(engine::PointerEventData& e) {
  if (blocked || e.pointerId != pointer) return;
  engine::Button::OnPointerClick(e);
}

void TikoCoverGesture::OnDisable() {
  pressed = false;
  // A press cut off by disabling cannot click later; only a new press clears this.
  blocked = true;
  engine::Button::OnDisable();
}

}  // namespace tiko

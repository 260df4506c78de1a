/*
 * Holds back the base slider's press until the gesture is known, then sends the drag either to the
 * slider or to the enclosing scroll page. Pointer down resets the gesture, begin drag decides it,
 * and pointer up or end drag closes it. Flush runs Commit only if Dirty is set.
 */
#include "game/ui/TikoSettingsSlider.h"

#include <cmath>

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"

namespace tiko {

void TikoSettingsSlider::OnInitializePotentialDrag(engine::PointerEventData& e) {
  // The toolkit's slider drops the threshold; keeping it lets a vertical finger reach the page.
  e.useDragThreshold = true;
}

void TikoSettingsSlider::OnPointerDown(engine::PointerEventData&) {
  gesture = 0;
  endPending_ = false;
  if (page != nullptr) return;
  // The search starts at the parent; the base press isn't called here, so a mere touch leaves the
  // value alone.
  engine::Object* parent = Owner().Parent();
  page = parent == nullptr ? nullptr : parent->GetComponentInParent<engine::ScrollRect>();
}

void TikoSettingsSlider::OnBeginDrag(engine::PointerEventData& e) {
  engine::Vector2 moved = e.position - e.pressPosition;
  // A movement of (3, -8) scrolls the page; an exact diagonal goes to the slider.
  if (page != nullptr && std::abs(moved.y) > std::abs(moved.x)) {
    gesture = 2;
    page->OnInitializePotentialDrag(e);
    page->OnBeginDrag(e);
    return;
  }
  gesture = 1;
  engine::Slider::OnPointerDown(e);
}

void TikoSettingsSlider::OnDrag(engine::PointerEventData& e) {
  if (gesture == 1) engine::Slider::OnDrag(e);
  if (gesture == 2) page->OnDrag(e);
}

void TikoSettingsSlider::OnEndDrag(engine::PointerEventData& e) {
  if (gesture == 2) page->OnEndDrag(e);
  if (endPending_) gesture = 0;
  endPending_ = false;
}

void TikoSettingsSlider::OnPointerUp(engine::PointerEventData& e) {
  // A tap had no begin drag, so the held-back press is delivered now, before the release.
  if (gesture == 0) engine::Slider::OnPointerDown(e);
  if (gesture != 2) {
    engine::Slider::OnDrag(e);
    engine::Selectable::OnPointerUp(e);
  }
  // A page scroll still has its end drag to forward; reset the gesture after that.
  if (gesture == 2 && e.dragging)
    endPending_ = true;
  else
    gesture = 0;
  Flush();
}

void TikoSettingsSlider::OnMove(engine::MoveDirection direction) {
  engine::Slider::OnMove(direction);
  Flush();
}

void TikoSettingsSlider::OnDisable() {
  // Disabling can cut a gesture short, so a pending change is committed first.
  Flush();
  engine::Slider::OnDisable();
}

void TikoSettingsSlider::OnApplicationPause(bool paused) {
  if (paused) Flush();
}

void TikoSettingsSlider::OnApplicationFocus(bool focused) {
  if (!focused) Flush();
}

void TikoSettingsSlider::Flush() {
  if (!Dirty) return;
  // Cleared before the call, so a change that Commit itself marks is kept for the next flush.
  Dirty = false;
  if (Commit) Commit();
}

}  // namespace tiko

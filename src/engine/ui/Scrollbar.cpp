/*
 * Keeps a value and a size, both held to 0..1, and shows them through the handle's anchors in its
 * parent, the track. Pointer positions go the other way: TrackPosition turns them into the value's
 * scale, and presses and drags then end in SetValue, which notifies listeners only on a real
 * change.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

int Scrollbar::Axis() const {
  return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft ? 0 : 1;
}
bool Scrollbar::Reversed() const {
  return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom;
}

void Scrollbar::SetValue(float value) { Set(value, true); }
void Scrollbar::SetValueWithoutNotify(float value) { Set(value, false); }

void Scrollbar::Set(float value, bool notify) {
  float v = Mathf::Clamp01(value);
  bool changed = v != value_;
  // Stored and shown before the event, so listeners that read the bar see the new value.
  value_ = v;
  UpdateVisuals();
  if (changed && notify) GuardedCall(*this, "scroll bar change", [&] { onValueChanged.Raise(value_); });
}

void Scrollbar::SetSize(float size) {
  size_ = Mathf::Clamp01(size);
  UpdateVisuals();
}

void Scrollbar::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
  if (handleRect == nullptr) return;
  // The handle's start covers only what its length leaves free: value 0.25 and size 0.2 give
  // 0.2..0.4, or 0.6..0.8 when reversed.
  float start = value_ * (1 - size_);
  if (Reversed()) start = 1 - size_ - start;
  Vector2 lo = handleRect->AnchorMin(), hi = handleRect->AnchorMax();
  if (Axis() == 0) {
    lo.x = start;
    hi.x = start + size_;
  } else {
    lo.y = start;
    hi.y = start + size_;
  }
  handleRect->SetAnchors(lo, hi);
}

std::optional<float> Scrollbar::TrackPosition(Vector2 screen) const {
  RectTransform* track = handleRect != nullptr ? handleRect->ParentRect() : nullptr;
  if (track == nullptr) return std::nullopt;
  auto local = track->ScreenToLocal(screen);
  if (!local) return std::nullopt;
  Rect r = track->GetRect();
  float length = Axis() == 0 ? r.width : r.height;
  float travel = length * (1 - size_);
  // A handle that fills the track cannot travel, so no position maps to a value.
  if (travel <= 0) return std::nullopt;
  float along = Axis() == 0 ? local->x - r.x : local->y - r.y;
  float t = along / travel;
  // On a track of 200 with size 0.2 the travel is 160, so a point at 40 gives 0.25, or 1.25 - 0.25
  // = 1 when reversed. Results above 1 are possible near the far end.
  return Reversed() ? (length / travel) - t : t;
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable() || handleRect == nullptr || handleRect->ContainsScreenPoint(e.position)) return;
  auto at = TrackPosition(e.position);
  if (!at) return;
  // A press beside the handle pages one visible share towards it.
  float step = size_ > 0 && size_ < 1 ? size_ / (1 - size_) : 0.1f;
  SetValue(*at < value_ ? value_ - step : value_ + step);
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
  auto at = TrackPosition(e.pressPosition);
  // Uses the press position, so the handle does not jump: pressed at 0.6 with value 0.5, a pointer
  // at 0.8 later gives 0.7.
  grab_ = at ? *at - value_ : 0;
}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (!IsInteractable()) return;
  if (auto at = TrackPosition(e.position)) SetValue(*at - grab_);
}

}  // namespace engine

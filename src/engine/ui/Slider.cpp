/*
 * Keeps a value within its range and shows it by moving anchors. Each change, whether from code, a
 * drag or a move key, ends in Set, which clamps, redraws and then raises the event. Pointer input
 * runs from a screen position through an area's local space to a 0..1 fraction, and from there to
 * a value. A press records the grab offset that later drags subtract, so OnPointerDown has to come
 * before OnDrag.
 */
#include "engine/ui/Slider.h"

#include <cmath>

#include "engine/math/Mathf.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::Clamp(float value) const {
  // The bounds are put in order first, so a range given backwards still clamps.
  float v = Mathf::Clamp(value, std::min(min_, max_), std::max(min_, max_));
  return whole_ ? std::round(v) : v;
}

void Slider::SetRange(float min, float max) {
  min_ = min;
  max_ = max;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
  whole_ = whole;
  Set(value_, true);
}

void Slider::SetValue(float value) { Set(value, true); }
void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify) {
  float clamped = Clamp(value);
  // Compared after clamping, so pushing against an end already reached raises nothing.
  bool changed = clamped != value_;
  value_ = clamped;
  UpdateVisuals();
  if (changed && notify) GuardedCall(*this, "slider change", [&] { onValueChanged.Raise(value_); });
}

float Slider::NormalizedValue() const { return min_ == max_ ? 0 : Mathf::InverseLerp(min_, max_, value_); }
void Slider::SetNormalizedValue(float normalized) { SetValue(Mathf::Lerp(min_, max_, normalized)); }

int Slider::Axis() const {
  return direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft ? 0 : 1;
}

bool Slider::Reversed() const {
  return direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  float t = NormalizedValue();
  int axis = Axis();
  auto along = [axis](Vector2 v, float value) {
    if (axis == 0)
      v.x = value;
    else
      v.y = value;
    return v;
  };
  if (fillRect != nullptr) {
    Vector2 lo = fillRect->AnchorMin(), hi = fillRect->AnchorMax();
    // Reversed, the fill hangs from the far end: at t = 0.25 it spans 0.75..1. The anchors across
    // the slider keep their values.
    if (Reversed()) {
      lo = along(lo, 1 - t);
      hi = along(hi, 1);
    } else {
      lo = along(lo, 0);
      hi = along(hi, t);
    }
    fillRect->SetAnchors(lo, hi);
  }
  if (handleRect != nullptr) {
    float at = Reversed() ? 1 - t : t;
    handleRect->SetAnchors(along(handleRect->AnchorMin(), at), along(handleRect->AnchorMax(), at));
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  RectTransform* area = nullptr;
  if (handleRect != nullptr) area = handleRect->ParentRect();
  if (area == nullptr && fillRect != nullptr) area = fillRect->ParentRect();
  if (area == nullptr) area = RectTransform::Of(Owner());
  auto local = area->ScreenToLocal(e.position);
  if (!local) return;
  Rect r = area->GetRect();
  int axis = Axis();
  // Example: r.x = -100, width 200 and local x 50 without an offset give position 150, so t is
  // 0.75, or 0.25 when reversed.
  float position = (axis == 0 ? local->x - offset_.x - r.x : local->y - offset_.y - r.y);
  float length = axis == 0 ? r.width : r.height;
  // An area without length would divide by zero below; the value stays as it was.
  if (length <= 0) return;
  float t = Mathf::Clamp01(position / length);
  SetNormalizedValue(Reversed() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  Selectable::OnPointerDown(e);
  // Cleared so that a grab from an earlier press does not shift this one.
  offset_ = {};
  // A press on the handle keeps the handle where it was grabbed.
  if (handleRect != nullptr && handleRect->ContainsScreenPoint(e.pressPosition)) {
    if (auto local = handleRect->ScreenToLocal(e.pressPosition)) offset_ = *local;
  } else {
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  if (IsActiveAndEnabled() && IsInteractable()) UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Slider::OnMove(MoveDirection move) {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  float step = whole_ ? 1 : (max_ - min_) * 0.1f;
  bool horizontal = Axis() == 0;
  bool increase = horizontal ? move == MoveDirection::Right : move == MoveDirection::Up;
  bool decrease = horizontal ? move == MoveDirection::Left : move == MoveDirection::Down;
  // On a right-to-left slider the Left key thus raises the value.
  if (Reversed()) std::swap(increase, decrease);
  if (increase) SetValue(value_ + step);
  if (decrease) SetValue(value_ - step);
}

}  // namespace engine

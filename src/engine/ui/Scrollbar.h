#pragma once
// A scroll bar: a handle whose length is the visible share (size) and whose place is the value
// (0..1) along a direction; dragging the handle moves the value, a press on the track beside it
// pages towards the press.

#include <optional>

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Scrollbar : public Selectable,
                  public BeginDragHandler,
                  public DragHandler,
                  public InitializePotentialDragHandler {
 public:
  tiko::Event<float> onValueChanged;
  RectTransform* handleRect = nullptr;
  ScrollbarDirection direction = ScrollbarDirection::LeftToRight;

  float Value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float Size() const { return size_; }
  void SetSize(float size);

  void OnPointerDown(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void UpdateVisuals();

 protected:
  void OnEnable() override;

 private:
  int Axis() const;
  bool Reversed() const;
  void Set(float value, bool notify);
  // The pointer along the track, 0..1 of the length the handle can travel.
  std::optional<float> TrackPosition(Vector2 screen) const;
  float value_ = 0, size_ = 0.2f;
  float grab_ = 0;  // where on the handle the drag took hold, as a share of the travel
};

}  // namespace engine

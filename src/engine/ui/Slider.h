#pragma once
// A value between a minimum and a maximum (optionally whole numbers), shown by a fill rectangle
// and a handle; pressing or dragging sets it from the pointer's place along the slider (no drag
// threshold), move keys step it. The pointer and drag handlers are virtual so a slider of the
// game can change how a gesture maps to the value.

#include "base/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public DragHandler, public InitializePotentialDragHandler, public MoveHandler {
 public:
  tiko::Event<float> onValueChanged;
  RectTransform* fillRect = nullptr;
  RectTransform* handleRect = nullptr;
  SliderDirection direction = SliderDirection::LeftToRight;

  float MinValue() const { return min_; }
  float MaxValue() const { return max_; }
  void SetRange(float min, float max);
  bool WholeNumbers() const { return whole_; }
  void SetWholeNumbers(bool whole);
  float Value() const { return value_; }
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  float NormalizedValue() const;
  void SetNormalizedValue(float normalized);

  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnMove(MoveDirection direction) override;
  // Redraws the fill and the handle for the current value.
  void UpdateVisuals();

 protected:
  void OnEnable() override;
  // Sets the value from a pointer's screen position.
  void UpdateDrag(const PointerEventData& e);
  int Axis() const;
  bool Reversed() const;

 private:
  void Set(float value, bool notify);
  float Clamp(float value) const;
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
  Vector2 offset_;
};

}  // namespace engine

#pragma once
// A scroll view: content moved inside a viewport by drags and the scroll wheel, horizontally
// and/or vertically; clamped at the ends (or elastic, or unrestricted); after a drag the content
// glides on with inertia, its velocity multiplied by the deceleration rate to the power of the
// unscaled frame time and stopped below 1 unit per second. Normalised positions (0 bottom or
// left, 1 top or right) read and set the place; scroll bars follow and can hide themselves when
// the content fits.

#include <optional>

#include "base/Event.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace engine {

class RectTransform;
class Scrollbar;

enum class MovementType { Unrestricted, Elastic, Clamped };
enum class ScrollbarVisibility { Permanent, AutoHide };

class ScrollRect : public Behaviour,
                   public InitializePotentialDragHandler,
                   public BeginDragHandler,
                   public DragHandler,
                   public EndDragHandler,
                   public ScrollHandler {
 public:
  RectTransform* content = nullptr;
  RectTransform* viewport = nullptr;  // null: the scroll view's own rectangle
  bool horizontal = true, vertical = true;
  MovementType movementType = MovementType::Elastic;
  float elasticity = 0.1f;
  bool inertia = true;
  float decelerationRate = 0.135f;
  float scrollSensitivity = 1;
  Scrollbar* horizontalScrollbar = nullptr;
  Scrollbar* verticalScrollbar = nullptr;
  ScrollbarVisibility horizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
  ScrollbarVisibility verticalScrollbarVisibility = ScrollbarVisibility::Permanent;
  tiko::Event<Vector2> onValueChanged;

  Vector2 Velocity() const { return velocity_; }
  void SetVelocity(Vector2 velocity) { velocity_ = velocity; }
  void StopMovement() { velocity_ = {}; }
  bool Dragging() const { return dragging_; }
  Vector2 NormalizedPosition();
  void SetNormalizedPosition(Vector2 position);
  float VerticalNormalizedPosition() { return NormalizedPosition().y; }
  void SetVerticalNormalizedPosition(float value);
  float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float value);

  void OnInitializePotentialDrag(PointerEventData& e) override;
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnEndDrag(PointerEventData& e) override;
  void OnScroll(PointerEventData& e) override;

 protected:
  void LateUpdate() override;

 private:
  struct Box {
    Vector2 min, max;
    Vector2 Size() const { return max - min; }
  };
  RectTransform& View() const;
  void UpdateBounds();
  // How far the content must move to be inside the bounds after moving by delta.
  Vector2 Offset(Vector2 delta) const;
  void SetContentPosition(Vector2 position);
  void UpdateScrollbars();
  // Follows the bars' own changes (subscribed once per bar assigned).
  void Listen();
  float Normalized(int axis) const;
  void SetNormalized(float value, int axis);

  Box view_, content_;
  Vector2 velocity_;
  bool dragging_ = false;
  Vector2 startCursor_, startPosition_;
  std::optional<Vector2> previous_;
  Scrollbar* listenedHorizontal_ = nullptr;
  Scrollbar* listenedVertical_ = nullptr;
};

}  // namespace engine

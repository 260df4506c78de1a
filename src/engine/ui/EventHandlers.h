#pragma once
// What a pointer or key event carries, and the handler interfaces components implement to
// receive them. An event goes to the nearest object up the tree from the one hit that has an
// enabled handler of its kind; every enabled handler of that kind on that object receives it, in
// component order.

#include <string>

#include "engine/math/Vector2.h"
#include "engine/scene/Ref.h"

namespace engine {

class Object;

struct PointerEventData {
  int pointerId = -1;  // -1 the mouse, 0.. one per finger
  Vector2 position;    // screen pixels, bottom-left origin
  Vector2 delta;       // since the last event of this pointer
  Vector2 pressPosition;
  Vector2 scrollDelta;
  bool dragging = false;
  bool eligibleForClick = false;
  // Set false (e.g. in an initialise-drag handler) to start dragging on the first move.
  bool useDragThreshold = true;
  bool pressed = false;
  Ref<Object> pointerEnter;     // what the pointer is over
  Ref<Object> pointerPress;     // what took the press
  Ref<Object> rawPointerPress;  // what was hit by the press
  Ref<Object> pointerClick;     // what would take the click
  Ref<Object> pointerDrag;      // what takes the drag
};

enum class MoveDirection { Left, Up, Right, Down };

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class PointerEnterHandler {
 public:
  virtual ~PointerEnterHandler() = default;
  virtual void OnPointerEnter(PointerEventData& e) = 0;
};
class PointerExitHandler {
 public:
  virtual ~PointerExitHandler() = default;
  virtual void OnPointerExit(PointerEventData& e) = 0;
};
class InitializePotentialDragHandler {
 public:
  virtual ~InitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class BeginDragHandler {
 public:
  virtual ~BeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class EndDragHandler {
 public:
  virtual ~EndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(PointerEventData& e) = 0;
};
class SubmitHandler {
 public:
  virtual ~SubmitHandler() = default;
  virtual void OnSubmit() = 0;
};
class MoveHandler {
 public:
  virtual ~MoveHandler() = default;
  virtual void OnMove(MoveDirection direction) = 0;
};
class SelectHandler {
 public:
  virtual ~SelectHandler() = default;
  virtual void OnSelect() = 0;
};
class DeselectHandler {
 public:
  virtual ~DeselectHandler() = default;
  virtual void OnDeselect() = 0;
};
// Typed text and editing keys, for the selected object (input fields).
class TextInputHandler {
 public:
  virtual ~TextInputHandler() = default;
  virtual void OnTextInput(const std::string& text) = 0;
  // An SDL key code; true when the key was used.
  virtual bool OnKey(int key) = 0;
};

}  // namespace engine

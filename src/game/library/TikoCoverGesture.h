#pragma once
// A cover card that tells a drag from a swipe from a tap: the finger's horizontal travel drives
// the carousel, a release far enough (or quick enough) and mostly sideways changes the song, and
// a finger that wandered is never taken for a tap.

#include "base/Event.h"
#include "engine/math/Vector2.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Selectable.h"

namespace tiko {

class TikoCoverGesture : public engine::Button,
                         public engine::BeginDragHandler,
                         public engine::DragHandler,
                         public engine::EndDragHandler {
 public:
  Event<int> Change;          // +1 the next song, -1 the previous
  Event<float> DragProgress;  // horizontal pixels from the press
  Event<float> Flick;         // pixels per second at the release
  Event<> DragCancelled;
  bool Reduced = false;

  engine::Vector2 origin, delta;
  int pointer = -1;
  bool pressed = false, blocked = false;
  float travel = 0;    // largest distance from the origin so far, pixels
  float velocity = 0;  // pixels per second
  float lastMove = 0;  // unscaled time

  // The release distance that changes the song on this screen, pixels.
  static float Threshold(float screenWidth);

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerClick(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 protected:
  void OnDisable() override;

 private:
  void Follow(const engine::PointerEventData& e);
  bool Quick(float screenWidth) const;
};

}  // namespace tiko

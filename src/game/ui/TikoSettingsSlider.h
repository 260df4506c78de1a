#pragma once
// A volume slider inside a vertical list: the first movement of a drag decides whether the finger
// works the slider or scrolls the list, and a gesture that changes the value many times commits
// it once, when it ends (or when the slider goes away or the app goes to the background).

#include <functional>

#include "engine/ui/EventHandlers.h"
#include "engine/ui/Slider.h"

namespace engine {
class ScrollRect;
}

namespace tiko {

class TikoSettingsSlider : public engine::Slider, public engine::BeginDragHandler, public engine::EndDragHandler {
 public:
  std::function<void()> Commit;
  bool Dirty = false;
  engine::ScrollRect* page = nullptr;
  // 0 undecided, 1 the finger works the slider, 2 the finger scrolls the page.
  int gesture = 0;

  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnPointerDown(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnMove(engine::MoveDirection direction) override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;

 private:
  void Flush();
  // The pointer up arrives before the end of a drag; a page scroll keeps its gesture until then.
  bool endPending_ = false;
};

}  // namespace tiko

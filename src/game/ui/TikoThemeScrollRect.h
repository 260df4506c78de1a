#pragma once
// A horizontal strip inside a vertical list: a drag whose first movement is vertical goes to the
// list around it, so the strip never traps a finger that meant to scroll the page.

#include "engine/ui/ScrollRect.h"

namespace tiko {

class TikoThemeScrollRect : public engine::ScrollRect {
 public:
  engine::ScrollRect* ParentScroll = nullptr;
  bool verticalGesture = false;

  void OnInitializePotentialDrag(engine::PointerEventData& e) override;
  void OnBeginDrag(engine::PointerEventData& e) override;
  void OnDrag(engine::PointerEventData& e) override;
  void OnEndDrag(engine::PointerEventData& e) override;

 private:
  bool ToParent() const { return verticalGesture && ParentScroll != nullptr; }
};

}  // namespace tiko

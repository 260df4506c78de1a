/*
 * Settles at the start of a drag which scroll view handles it, then routes the drag and end events
 * by the same flag through ToParent().
 */
#include "game/ui/TikoThemeScrollRect.h"

#include <cmath>

namespace tiko {

void TikoThemeScrollRect::OnInitializePotentialDrag(engine::PointerEventData& e) {
  engine::ScrollRect::OnInitializePotentialDrag(e);
  if (ParentScroll != nullptr) ParentScroll->OnInitializePotentialDrag(e);
}

void TikoThemeScrollRect::OnBeginDrag(engine::PointerEventData& e) {
  // Equal movement on both axes is not vertical, so such a drag stays with the strip.
  verticalGesture = std::abs(e.delta.y) > std::abs(e.delta.x);
  if (ToParent())
    ParentScroll->OnBeginDrag(e);
  else
    engine::ScrollRect::OnBeginDrag(e);
}

void TikoThemeScrollRect::OnDrag(engine::PointerEventData& e) {
  if (ToParent())
    ParentScroll->OnDrag(e);
  else
    engine::ScrollRect::OnDrag(e);
}

void TikoThemeScrollRect::OnEndDrag(engine::PointerEventData& e) {
  if (ToParent())
    ParentScroll->OnEndDrag(e);
  else
    engine::ScrollRect::OnEndDrag(e);
  // Cleared only after routing; earlier, the parent would miss the end of a drag it began.
  verticalGesture = false;
}

}  // namespace tiko

#pragma once
// Small pieces the result page and its sections share: a panel that lets touches through and the
// text of a built button.

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace tiko::results {

inline void IgnoreTouches(engine::RectTransform& rect) {
  if (auto* image = rect.Owner().GetComponent<engine::Image>()) image->raycastTarget = false;
}

inline engine::Text* TextOf(engine::Button& button) { return button.Owner().GetComponentInChildren<engine::Text>(); }

}  // namespace tiko::results

#pragma once
// Stand-in for the song map's touch: a tap on the strip reports where along it (0..1) it landed.
// The song map of the HUD replaces the strips that carry it.

#include <algorithm>
#include <functional>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace tiko {

class TikoMapTap : public engine::Behaviour, public engine::PointerClickHandler {
 public:
  std::function<void(float)> picked;
  void OnPointerClick(engine::PointerEventData& e) override {
    engine::RectTransform* rect = engine::RectTransform::Of(Owner());
    auto local = rect->ScreenToLocal(e.position);
    if (!local || !picked) return;
    engine::Rect r = rect->GetRect();
    picked(std::clamp((local->x - r.x) / std::max(1.0f, r.width), 0.0f, 1.0f));
  }
};

}  // namespace tiko

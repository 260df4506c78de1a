#pragma once
// The glass card that holds the compact in-run HUD, with its rim, the three hairline rules and
// the two empty slots the compact layout fills. Attach only builds the pieces; the compact HUD
// layout places them.

#include <memory>

#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class RectTransform;
struct Sprite;
}  // namespace engine

namespace tiko {

class TikoHudGlass : public engine::Behaviour {
 public:
  engine::RectTransform* Card = nullptr;
  engine::RectTransform* LeftRule = nullptr;
  engine::RectTransform* RightRule = nullptr;
  engine::RectTransform* PaceRule = nullptr;
  engine::RectTransform* LyricSlot = nullptr;
  engine::RectTransform* Segments = nullptr;

  // Adds the glass to the HUD object: the card in the colour (a sliced image of the sprite when
  // one is given), then its rim, rules and slots, none of which catch touches.
  static TikoHudGlass* Attach(engine::RectTransform& hud, engine::Color color,
                              const std::shared_ptr<engine::Sprite>& sprite);
};

}  // namespace tiko

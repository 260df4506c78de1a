#pragma once
// The blend that the revive motion lays over the menu root while a run comes back. The page
// shell clears it whenever it clears the menu, so no page is ever built under a stale blend.

#include "engine/scene/Behaviour.h"

namespace engine {
class Object;
}

namespace tiko {

class TikoReviveBlend : public engine::Behaviour {
 public:
  // Removes the blend from the object, if it carries one; true when there was one.
  static bool Clear(engine::Object& object);
};

}  // namespace tiko

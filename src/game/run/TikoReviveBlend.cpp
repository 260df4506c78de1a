/*
 * Takes the revive blend off an object by its component type.
 */
#include "game/run/TikoReviveBlend.h"

#include "engine/scene/Object.h"

namespace tiko {

bool TikoReviveBlend::Clear(engine::Object& object) { return object.RemoveComponent<TikoReviveBlend>(); }

}  // namespace tiko

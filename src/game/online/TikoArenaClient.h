#pragma once
// Stand-in arena client: no arena requests are sent yet; the real client replaces it under the
// same name.

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoArenaClient : public engine::Behaviour {};

}  // namespace tiko

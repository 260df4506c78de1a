#pragma once
// Stand-in song preview recording its calls: silent; the real preview replaces it under the same
// name.

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoPreview : public engine::Behaviour {};

}  // namespace tiko

#pragma once
// Stand-in share card: no share image is made yet; the real card replaces it under the same name.

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoShareCard : public engine::Behaviour {};

}  // namespace tiko

#pragma once
// Stand-in package store recording its calls: nothing installed; the real store replaces it under
// the same name.

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoPackages : public engine::Behaviour {};

}  // namespace tiko

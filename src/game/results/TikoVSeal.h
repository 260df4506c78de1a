#pragma once
// Stand-in V seal recording its calls: a plain white picture without the rendered medallion; the
// real seal replaces it under the same name.

#include "engine/ui/Image.h"

namespace tiko {

class TikoVSeal : public engine::RawImage {};

}  // namespace tiko

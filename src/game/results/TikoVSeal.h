#pragma once
// Stand-in V seal: a plain white picture without the rendered medallion that keeps the fill it is
// given; the real seal replaces it under the same name.

#include "engine/ui/Image.h"

namespace tiko {

class TikoVSeal : public engine::RawImage {
 public:
  float fill = 1;
  void SetFill(float value) { fill = value; }
};

}  // namespace tiko

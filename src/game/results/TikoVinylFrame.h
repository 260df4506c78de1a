#pragma once
// The poster's gold groove rings around the cover: three thin rings of 72 quads each, in the
// graphic's colour.

#include "engine/ui/Graphic.h"

namespace tiko {

class TikoVinylFrame : public engine::Graphic {
 public:
  static constexpr int Rings = 3, Steps = 72;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko

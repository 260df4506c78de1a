#pragma once
// The soft dark veil behind the hero covers: nearly opaque in the middle, fading out towards the
// edges, so the covers stand off the stage without a hard panel edge.

#include "engine/ui/Graphic.h"

namespace tiko {

class TikoAlbumBackdropVeil : public engine::Graphic {
 public:
  static constexpr int Columns = 13, Rows = 13;
  static constexpr engine::Color Shade{0.015f, 0.012f, 0.009f, 1};
  // The veil's alpha at grid column j and row i (counted from the bottom).
  static float Alpha(int column, int row);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko

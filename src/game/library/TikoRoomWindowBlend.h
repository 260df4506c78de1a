#pragma once
// Feathers the edges of a room picture into the page: the image's quad becomes a 6 × 6 grid whose
// outer rings fade to transparent, so the rendered room reads as seen through a soft window.

#include "engine/ui/Graphic.h"

namespace tiko {

class TikoRoomWindowBlend : public engine::MeshModifier {
 public:
  static constexpr float kStops[6] = {0, 0.025f, 0.065f, 0.935f, 0.975f, 1};
  static constexpr float kFeather = 0.065f;
  // The alpha factor at a fraction (x, y) of the rectangle.
  static float Fade(float x, float y);
  void ModifyMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko

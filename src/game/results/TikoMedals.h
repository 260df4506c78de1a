#pragma once
// The medal look shared by every screen that shows a medal: the rank's accent and metal, the two
// vector shapes of a medal slot (a filled medallion and an empty socket) and the mesh graphics
// that carry them. Medals are vertex colours only; the geometry functions are pure, so tests read
// the vertex lists without a canvas.

#include <array>
#include <memory>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Material;
}

namespace tiko {

class TikoRankStyle {
 public:
  static engine::Color Accent(int rank);
  // The shared rank-metal material of a rank (clamped to 0..4), still or shimmering. Throws
  // "Rank metal shader missing" and caches nothing when the shader cannot be loaded.
  static std::shared_ptr<engine::Material> Metal(int rank, bool reduced);
  static engine::Color MetalColour(int rank);
  // Drops the cached materials (tests that swap the assets folder).
  static void ResetMaterials();

 private:
  static std::array<std::shared_ptr<engine::Material>, 10> materials;
};

class TikoMedalGeometry {
 public:
  static void DrawFilledMedallion(engine::VertexHelper& vh, engine::Vector2 c, float size, int rank,
                                  bool includeStarCore);
  static void DrawEmptySocket(engine::VertexHelper& vh, engine::Vector2 c, float size, bool locked,
                              bool onBrightSurface);
  // Centre and size of a medal drawn into a rectangle: 0.47 of its smaller side.
  static float SizeFor(engine::Rect rect);
};

// A medal without star core; rank 0 is the open socket on a dark surface.
class TikoRankMedallion : public engine::Graphic {
 public:
  int rank = 0;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// A medal slot: the filled medallion, or for rank 0 the socket with its own lock and surface.
class TikoSlotMedallion : public engine::Graphic {
 public:
  TikoSlotMedallion() { showStarCore = true; }
  int rank = 0;
  bool locked = false;
  bool brightSurface = false;
  bool showStarCore = true;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

// A soft elliptical wash of the graphic's colour, drawn behind a medal's page.
class TikoRankWash : public engine::Graphic {
 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko

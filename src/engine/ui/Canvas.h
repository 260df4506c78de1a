#pragma once
// A screen-overlay canvas: the root of an interface tree, drawn after the 3D cameras, above the
// canvases of lower sort order. Its scaler maps the reference resolution to the screen (matching
// width, height or between them on a log scale; 1 = height fully, so the canvas is always 1920
// units high at the default reference), and world space is screen pixels. Each frame, when
// anything below it changed, it runs layout, refills dirty vertex lists and rebuilds its one
// batched vertex buffer; an unchanged frame only checks. Masks use the stencil buffer.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Graphic;
class Object;
class Material;
class Matrix4x4;
class Mesh;
class PropertySheet;
class Texture;

class Canvas : public Behaviour {
 public:
  Canvas();
  ~Canvas() override;

  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 1;

  // Screen pixels per canvas unit.
  float ScaleFactor() const;
  // The canvas size in canvas units.
  Vector2 Size() const;

  // Something below some canvas changed (the next update rebuilds what is needed).
  static void MarkStructureChanged();
  // Every enabled canvas, lowest sort order first.
  static std::vector<Canvas*> Enabled();
  // Layout and mesh step of every canvas (the app runs it once per frame, after late update).
  static void UpdateAll();
  // Draws every canvas into the main target (the app runs it after the cameras).
  static void RenderAll();

  void UpdateCanvas();
  // Writes the local positions of every rectangle below root from its anchors.
  static void ApplyPlacements(Object& root);
  // The graphics in draw order as of the last update.
  const std::vector<Graphic*>& DrawOrder() const { return drawOrder_; }
  int DrawCount() const;
  int VertexCount() const;
  // How often the batch was rebuilt (a frame without changes does not rebuild it).
  std::uint64_t RebuildCount() const { return rebuilds_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Draw;
  struct Batch;
  void PlaceRoot();
  // What layout depends on (structure, rectangles, activity) and what only the batch does.
  struct Prints {
    std::uint64_t layout = 0, draw = 0;
  };
  Prints Fingerprint() const;
  void RebuildBatch();
  void Render(const Matrix4x4& projection);

  int sortingOrder_ = 0;
  Prints prints_;
  std::uint64_t rebuilds_ = 0;
  std::vector<Graphic*> drawOrder_;
  std::unique_ptr<Batch> batch_;
};

}  // namespace engine

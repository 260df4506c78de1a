#pragma once
// A screen-overlay canvas: the root of an interface tree, drawn after the 3D cameras, above the
// canvases of lower sort order. Its scaler maps the reference resolution to the screen (matching
// width, height or between them on a log scale; 1 = height fully, so the canvas is always 1920
// units high at the default reference), and world space is screen pixels. Each frame, when
// anything below it changed, it runs layout, refills dirty vertex lists and rebuilds its one
// batched vertex buffer; an unchanged frame only checks. When only the vertex lists of some
// graphics changed (a caption, a colour, a tint) and nothing else, it rewrites just their ranges
// of the batch (a HUD score changes on every hit). Masks use the stencil buffer.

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
  // The same into a list whose capacity is reused (a touch's hit test allocates nothing).
  static void Enabled(std::vector<Canvas*>& into);
  // Layout and mesh step of every canvas (the app runs it once per frame, after late update).
  static void UpdateAll();
  // Draws every canvas into the main target (the app runs it after the cameras).
  static void RenderAll();

  void UpdateCanvas();
  // Lays out the whole tree and rebuilds the whole batch now, whatever changed (what a partial
  // update must match).
  void RebuildAll();
  // Writes the local positions of every rectangle below root from its anchors.
  static void ApplyPlacements(Object& root);
  // The graphics in draw order as of the last update.
  const std::vector<Graphic*>& DrawOrder() const { return drawOrder_; }
  int DrawCount() const;
  int VertexCount() const;
  // How often the batch was rebuilt, wholly or in part (a frame without changes does not
  // rebuild it).
  std::uint64_t RebuildCount() const { return rebuilds_ + patches_; }
  // Of those, how often only some graphics' ranges of the batch were rewritten.
  std::uint64_t PatchCount() const { return patches_; }
  // The batched vertices and triangles (one sub-mesh per draw) as of the last update.
  const Mesh& BatchMesh() const;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Draw;
  struct Batch;
  void PlaceRoot();
  // What layout depends on (structure, rectangles, activity), the poses of the objects, and the
  // graphics' own versions (what a patch of their ranges can follow alone).
  struct Prints {
    std::uint64_t layout = 0, pose = 0, graphics = 0;
    bool operator==(const Prints&) const = default;
  };
  Prints Fingerprint() const;
  void RebuildBatch();
  // Rewrites the ranges of the graphics whose version changed; false when their change reaches
  // beyond their ranges (texture, material, emptiness, a failure), so the whole batch is needed.
  bool PatchBatch();
  bool PatchGraphic(std::size_t entry);
  void UploadBatch();
  void Render(const Matrix4x4& projection);

  int sortingOrder_ = 0;
  Prints prints_;
  std::uint64_t rebuilds_ = 0;
  std::uint64_t patches_ = 0;
  std::vector<Graphic*> drawOrder_;
  std::unique_ptr<Batch> batch_;
};

}  // namespace engine

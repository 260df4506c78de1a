#pragma once
// A screen-overlay canvas: the root of an interface tree, drawn after the 3D cameras, above the
// canvases of lower sort order. Its scaler maps the reference resolution to the screen (matching
// width, height or between them on a log scale; 1 = height fully, so the canvas is always 1920
// units high at the default reference), and world space is screen pixels. Each frame, when
// anything below it changed, it runs layout, refills dirty vertex lists and rebuilds its one
// batched vertex buffer; an unchanged frame only checks. When the tree's structure stayed (the
// same objects, graphics, activity and clips) and only vertex lists (a caption, a colour, a
// tint), rectangles (a progress bar's anchor), poses or group alphas (a fade) changed, it lays
// out if needed and rewrites just the ranges of the graphics reached (a HUD changes on every
// hit). Masks use the stencil buffer.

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
  struct VisitContext;
  void PlaceRoot();
  // What the batch's order and draw states depend on (objects, graphics, activity, clips), the
  // rectangles (what layout reads), the poses of the objects, the canvas groups' alphas and the
  // graphics' own versions. Only a change of structure needs the whole batch: the others are
  // followed in the ranges of the graphics they reach.
  struct Prints {
    std::uint64_t structure = 0, rects = 0, pose = 0, alpha = 0, graphics = 0, clips = 0;
    bool operator==(const Prints&) const = default;
  };
  Prints Fingerprint() const;
  static void MixComponent(Prints& prints, const Component& component);
  void Layout();
  void RebuildBatch();
  // Lays out again when rectangles changed and rewrites the ranges of what changed; false when
  // the whole batch is needed.
  bool Patch(const Prints& now);
  // Rewrites the ranges of the graphics whose version, pose or alpha changed (moved: rectangles
  // changed, so every graphic checks its own; faded: some group's alpha changed); false when a
  // change reaches beyond their ranges (texture, material, emptiness, a failure).
  bool PatchBatch(bool moved, bool faded);
  // Gives each entry below object its alpha again, walking in draw order from next; false when
  // the walk meets other graphics than the batch holds.
  bool Refade(const Object& object, float alpha, std::size_t& next);
  // Gives each draw the clip state its graphics now lie in; false when draws that a rebuild
  // joins or splits by clip would change (or the walk meets other graphics than the batch holds).
  bool Reclip();
  bool Reclip(const Object& object, VisitContext ctx, std::size_t& next);
  void RewriteGraphic(std::size_t entry);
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

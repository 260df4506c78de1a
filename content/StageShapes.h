#pragma once
// The solid shapes the stage models are made of, added to a model primitive in stage axes: slabs
// (an outline in the x-z plane pushed up between two heights, with bevelled edges), rings, domed
// panels and prisms over any convex outline.

#include <vector>

#include "content/StageModel.h"

namespace tiko::content {

// A point of a horizontal outline with its outward direction (for smooth side normals).
struct OutlinePoint {
  float x = 0, z = 0;
  float nx = 0, nz = 0;
};
using Outline = std::vector<OutlinePoint>;

// A rectangle of half sizes hx, hz around (cx, cz) with corners of the given radius, each corner
// an arc of segments steps.
Outline RoundedRect(float cx, float cz, float hx, float hz, float radius, int segments = 4);
// Every point moved inwards by distance along its direction.
Outline Inset(const Outline& outline, float distance);

// Texture coordinates: a point (x, z) of a horizontal face gets ((x − x0) / width, (z − z0) / depth);
// sides unroll along the outline with the same scales, v rising with height.
struct UvFrame {
  float x0 = 0, z0 = 0, width = 1, depth = 1;
};

// A solid between heights y0 and y1 over the outline, its top and bottom edges bevelled inwards.
void Slab(ModelPrimitive& into, const Outline& outline, float y0, float y1, float bevelTop, float bevelBottom,
          const UvFrame& uv);
// A frame between an outer and an inner outline of the same point count.
void Ring(ModelPrimitive& into, const Outline& outer, const Outline& inner, float y0, float y1, const UvFrame& uv);
// A gently domed panel over a rectangle: height yEdge at the rim rising by rise at the centre.
void Dome(ModelPrimitive& into, float hx, float hz, float yEdge, float rise, int columns, int rows, const UvFrame& uv);
// Height of that dome at (x, z).
float DomeHeight(float x, float z, float hx, float hz, float yEdge, float rise);

// A prism over a convex polygon (its points in order around; their directions are not used): top and bottom go to caps,
// each side to sides[i] (the primitive of side i, from point i to point i + 1). offset is subtracted from every
// position (a part's vertices relative to its node).
struct PrismFaces {
  ModelPrimitive* caps;
  std::vector<ModelPrimitive*> sides;
};
void Prism(const PrismFaces& faces, const Outline& polygon, float y0, float y1, Vec3 offset, const UvFrame& uv);

}  // namespace tiko::content

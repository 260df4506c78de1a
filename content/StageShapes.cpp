/*
 * Turns outlines in the x-z plane into triangles appended to a primitive. Slab and Ring are put
 * together from flat faces and Band, which stitches two outlines of equal point count point by
 * point; Prism fans its caps but builds separate quads for its sides, and Dome lays out a grid.
 * Since a primitive may already hold other shapes, indices are counted from its size at the time
 * or taken from what Vertex returns. The outward direction stored with each outline point drives
 * both the insets and the smooth side normals.
 */
#include "content/StageShapes.h"

#include <cmath>
#include <numbers>

namespace tiko::content {
namespace {

constexpr Vec3 kUp{0, 1, 0};

// With the card's frame (x0 = −0.55, width 1.1), x = 0 gives u = 0.5.
Uv Planar(float x, float z, const UvFrame& uv) { return {(x - uv.x0) / uv.width, (z - uv.z0) / uv.depth}; }

// The average of the points, which lies inside a convex outline. The outline must not be empty,
// since the sum is divided by its size.
OutlinePoint Centre(const Outline& outline) {
  OutlinePoint centre;
  for (const OutlinePoint& p : outline) {
    centre.x += p.x;
    centre.z += p.z;
  }
  const float n = static_cast<float>(outline.size());
  centre.x /= n;
  centre.z /= n;
  return centre;
}

// A flat face over a convex outline at height y, fanned from its centre.
void Cap(ModelPrimitive& into, const Outline& outline, float y, Vec3 normal, const UvFrame& uv, Vec3 offset = {}) {
  const OutlinePoint c = Centre(outline);
  const std::uint32_t centre = into.Vertex(Vec3{c.x, y, c.z} - offset, normal, Planar(c.x, c.z, uv));
  // Read after the centre vertex has been added, so it is the index of the first rim point.
  const auto first = static_cast<std::uint32_t>(into.positions.size());
  for (const OutlinePoint& p : outline) into.Vertex(Vec3{p.x, y, p.z} - offset, normal, Planar(p.x, p.z, uv));
  const auto count = static_cast<std::uint32_t>(outline.size());
  // The remainder closes the fan: the last triangle goes back to the first rim point.
  for (std::uint32_t i = 0; i < count; ++i) into.Triangle(centre, first + i, first + (i + 1) % count, normal);
}

// The surface joining outline a at height ya to outline b at height yb (same point count), b lying
// rise further out than a. facing −1 turns the surface inwards (the inside wall of a ring).
struct BandRows {
  const Outline* a;
  float ya;
  const Outline* b;
  float yb;
  float rise = 0;
  float facing = 1;
};

void Band(ModelPrimitive& into, const BandRows& rows, const UvFrame& uv) {
  const Outline &a = *rows.a, &b = *rows.b;
  const float dy = rows.yb - rows.ya;
  const auto first = static_cast<std::uint32_t>(into.positions.size());
  float along = 0;
  // Runs one step past the end and repeats the first point, so the closing quad gets the full
  // perimeter as its u instead of jumping back to 0.
  for (std::size_t i = 0; i <= a.size(); ++i) {
    const OutlinePoint& p = a[i % a.size()];
    const OutlinePoint& q = b[i % b.size()];
    if (i > 0) along += std::hypot(p.x - a[i - 1].x, p.z - a[i - 1].z);
    // Perpendicular to the step from a to b, which goes rise outwards and dy up. A top bevel of
    // 0.03 has dy = 0.03 and rise = −0.03, so the normal leans equally outwards and up, at 45
    // degrees.
    const Vec3 normal = Vec3{p.nx * rows.facing, 0, p.nz * rows.facing} * dy + kUp * (-rows.rise * rows.facing);
    into.Vertex({p.x, rows.ya, p.z}, normal, {along / uv.width, rows.ya / uv.depth});
    into.Vertex({q.x, rows.yb, q.z}, normal, {along / uv.width, rows.yb / uv.depth});
  }
  for (std::uint32_t i = 0; i < a.size(); ++i) {
    // Vertices alternate between the outlines, a on even offsets and b on odd ones, so the next
    // column is two further on.
    const std::uint32_t p0 = first + 2 * i, q0 = p0 + 1, p1 = p0 + 2, q1 = p0 + 3;
    const Vec3 outward = into.normals[p0] + into.normals[p1];
    into.Triangle(p0, p1, q1, outward);
    into.Triangle(p0, q1, q0, outward);
  }
}

}  // namespace

// Yields 4 × (segments + 1) points, 24 for 5 segments, starting at the +x side and turning towards
// +z. The straight sides are the gaps between arcs, and both ends of a gap have the same
// direction, so they shade flat.
Outline RoundedRect(float cx, float cz, float hx, float hz, float radius, int segments) {
  Outline outline;
  const float sx[4] = {1, -1, -1, 1}, sz[4] = {1, 1, -1, -1};
  for (int corner = 0; corner < 4; ++corner)
    for (int step = 0; step <= segments; ++step) {
      // Corner k sweeps from k to k + 1 quarter turns, both ends included.
      const double angle = (corner + static_cast<double>(step) / segments) * std::numbers::pi / 2;
      const auto c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
      outline.push_back(
          {cx + sx[corner] * (hx - radius) + radius * c, cz + sz[corner] * (hz - radius) + radius * s, c, s});
    }
  return outline;
}

// Shrinks the corner radius by the same distance: 0.03 taken from a radius of 0.1 leaves 0.07.
// Keep distance below the radius, or the arcs turn inside out.
Outline Inset(const Outline& outline, float distance) {
  Outline inset(outline);
  for (OutlinePoint& p : inset) {
    p.x -= p.nx * distance;
    p.z -= p.nz * distance;
  }
  return inset;
}

void Slab(ModelPrimitive& into, const Outline& outline, float y0, float y1, float bevelTop, float bevelBottom,
          const UvFrame& uv) {
  // The caps use the inset outlines so that they meet the inner edges of the bevels. The note
  // shell, 0 to 0.19 with bevels 0.012 and 0.03, gets its upright wall from 0.012 to 0.16.
  const Outline top = Inset(outline, bevelTop), bottom = Inset(outline, bevelBottom);
  Cap(into, top, y1, kUp, uv);
  Cap(into, bottom, y0, kUp * -1, uv);
  // Without a bevel this band would have no height, so it is skipped.
  if (bevelBottom > 0) Band(into, {&bottom, y0, &outline, y0 + bevelBottom, bevelBottom}, uv);
  Band(into, {&outline, y0 + bevelBottom, &outline, y1 - bevelTop}, uv);
  if (bevelTop > 0) Band(into, {&outline, y1 - bevelTop, &top, y1, -bevelTop}, uv);
}

void Ring(ModelPrimitive& into, const Outline& outer, const Outline& inner, float y0, float y1, const UvFrame& uv) {
  for (const float y : {y0, y1}) {
    // Exact comparison works here because y is a copy of y0 or y1.
    const Vec3 normal = kUp * (y == y1 ? 1.0f : -1.0f);
    const auto first = static_cast<std::uint32_t>(into.positions.size());
    for (std::size_t i = 0; i < outer.size(); ++i) {
      into.Vertex({outer[i].x, y, outer[i].z}, normal, Planar(outer[i].x, outer[i].z, uv));
      into.Vertex({inner[i].x, y, inner[i].z}, normal, Planar(inner[i].x, inner[i].z, uv));
    }
    const auto count = static_cast<std::uint32_t>(outer.size());
    for (std::uint32_t i = 0; i < count; ++i) {
      // Outer points are on even offsets and inner ones on odd. Texture coordinates on a flat face
      // depend on position alone, so the last quad can reuse the first pair.
      const std::uint32_t o0 = first + 2 * i, i0 = o0 + 1, o1 = first + 2 * ((i + 1) % count), i1 = o1 + 1;
      into.Triangle(o0, o1, i1, normal);
      into.Triangle(o0, i1, i0, normal);
    }
  }
  Band(into, {&outer, y0, &outer, y1}, uv);
  Band(into, {&inner, y0, &inner, y1, 0, -1}, uv);
}

// The fourth powers keep the middle nearly flat and bend the surface close to the rim: halfway to
// one edge the height still has 1 − 0.0625 = 0.9375 of the rise. On the rim one factor is 0,
// leaving yEdge.
float DomeHeight(float x, float z, float hx, float hz, float yEdge, float rise) {
  const float s = x / hx, t = z / hz;
  return yEdge + rise * (1 - s * s * s * s) * (1 - t * t * t * t);
}

void Dome(ModelPrimitive& into, float hx, float hz, float yEdge, float rise, int columns, int rows, const UvFrame& uv) {
  const auto first = static_cast<std::uint32_t>(into.positions.size());
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= columns; ++c) {
      const float x = hx * (2.0f * c / columns - 1), z = hz * (2.0f * r / rows - 1);
      const float s = x / hx, t = z / hz;
      // The derivatives of DomeHeight, from which the vertex normal (−slopeX, 1, −slopeZ) follows,
      // so a change to that formula must be made here too. With rise 0.0176 and hx 0.455 the slope
      // at x = hx, z = 0 is about −0.155.
      const float slopeX = rise * (-4 * s * s * s / hx) * (1 - t * t * t * t);
      const float slopeZ = rise * (-4 * t * t * t / hz) * (1 - s * s * s * s);
      into.Vertex({x, DomeHeight(x, z, hx, hz, yEdge, rise), z}, {-slopeX, 1, -slopeZ}, Planar(x, z, uv));
    }
  const auto width = static_cast<std::uint32_t>(columns + 1);
  for (std::uint32_t r = 0; r < static_cast<std::uint32_t>(rows); ++r)
    for (std::uint32_t c = 0; c < static_cast<std::uint32_t>(columns); ++c) {
      // a and b are neighbours in one row, d and e the points behind them in the next; a row has
      // columns + 1 vertices.
      const std::uint32_t a = first + r * width + c, b = a + 1, d = a + width, e = d + 1;
      into.Triangle(a, b, e, kUp);
      into.Triangle(a, e, d, kUp);
    }
}

void Prism(const PrismFaces& faces, const Outline& polygon, float y0, float y1, Vec3 offset, const UvFrame& uv) {
  Cap(*faces.caps, polygon, y1, kUp, uv, offset);
  Cap(*faces.caps, polygon, y0, kUp * -1, uv, offset);
  const OutlinePoint centre = Centre(polygon);
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const OutlinePoint &p = polygon[i], &q = polygon[(i + 1) % polygon.size()];
    Vec3 outward = Normalized({q.z - p.z, 0, p.x - q.x});
    // Compares with the direction from the centre to the side's middle, so the polygon may be
    // listed in either turning sense.
    if (Dot(outward, {(p.x + q.x) / 2 - centre.x, 0, (p.z + q.z) / 2 - centre.z}) < 0) outward = outward * -1;
    ModelPrimitive& side = *faces.sides[i];
    const float length = std::hypot(q.x - p.x, q.z - p.z) / uv.width;
    // Four fresh vertices per side keep the edges sharp, since neighbouring sides then share no
    // normals. u restarts at 0 on each side.
    const std::uint32_t a = side.Vertex(Vec3{p.x, y0, p.z} - offset, outward, {0, y0 / uv.depth});
    const std::uint32_t b = side.Vertex(Vec3{q.x, y0, q.z} - offset, outward, {length, y0 / uv.depth});
    const std::uint32_t c = side.Vertex(Vec3{q.x, y1, q.z} - offset, outward, {length, y1 / uv.depth});
    const std::uint32_t d = side.Vertex(Vec3{p.x, y1, p.z} - offset, outward, {0, y1 / uv.depth});
    side.Triangle(a, b, c, outward);
    side.Triangle(a, c, d, outward);
  }
}

}  // namespace tiko::content

#pragma once
// Small geometric records: rectangles, axis-aligned boxes, rays and planes.

#include <algorithm>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

// A rectangle by its lower-left corner and size (y grows upwards, as viewport and screen do).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float xValue, float yValue, float w, float h) : x(xValue), y(yValue), width(w), height(h) {}
  constexpr float XMax() const { return x + width; }
  constexpr float YMax() const { return y + height; }
  constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr Vector2 Min() const { return {x, y}; }
  constexpr Vector2 Max() const { return {x + width, y + height}; }
  constexpr bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

// An axis-aligned box by centre and half size.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
  static Bounds FromMinMax(Vector3 min, Vector3 max) { return Bounds((min + max) * 0.5f, max - min); }
  constexpr Vector3 Size() const { return extents * 2.0f; }
  constexpr Vector3 Min() const { return center - extents; }
  constexpr Vector3 Max() const { return center + extents; }
  void Encapsulate(Vector3 p) { *this = FromMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
  void Encapsulate(const Bounds& b) { *this = FromMinMax(Vector3::Min(Min(), b.Min()), Vector3::Max(Max(), b.Max())); }
  bool Contains(Vector3 p) const {
    Vector3 lo = Min(), hi = Max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
  }
  // The box around these bounds after a transform (all eight corners).
  Bounds Transformed(const Matrix4x4& matrix) const;
  constexpr bool operator==(const Bounds&) const = default;
};

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct Plane {
  Vector3 normal{0, 1, 0};
  float distance = 0;  // signed distance of the origin along the normal: dot(n, p) + distance = 0

  static Plane FromNormalPoint(Vector3 normal, Vector3 point) {
    Vector3 n = normal.Normalized();
    return {n, -Vector3::Dot(n, point)};
  }
  // Distance along the ray to the plane, when the ray meets it in front of its origin.
  bool Raycast(const Ray& ray, float& enter) const {
    float denominator = Vector3::Dot(ray.direction, normal);
    float num = -Vector3::Dot(ray.origin, normal) - distance;
    if (std::abs(denominator) < 1e-7f) {
      enter = 0;
      return false;
    }
    enter = num / denominator;
    return enter > 0.0f;
  }
};

inline Bounds Bounds::Transformed(const Matrix4x4& matrix) const {
  Vector3 lo = Min(), hi = Max();
  Vector3 first = matrix.MultiplyPoint3x4(lo);
  Bounds result(first, Vector3::Zero());
  for (int i = 1; i < 8; ++i) {
    Vector3 corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    result.Encapsulate(matrix.MultiplyPoint3x4(corner));
  }
  return result;
}

}  // namespace engine

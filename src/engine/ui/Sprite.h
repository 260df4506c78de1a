#pragma once
// A picture cut from a texture, made in code: the pixel rectangle it covers, its pivot
// (0..1 of that rectangle), borders in pixels (left, bottom, right, top) for nine-slicing, and
// how many pixels make one unit.

#include <memory>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace engine {

class Texture;

struct Sprite {
  std::shared_ptr<Texture> texture;
  Rect rect;  // in texture pixels
  Vector2 pivot{0.5f, 0.5f};
  Vector4 border;  // left, bottom, right, top, in pixels
  float pixelsPerUnit = 100;

  // The whole texture, pivot in the middle.
  static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, Rect rect, Vector2 pivot = {0.5f, 0.5f},
                                        float pixelsPerUnit = 100, Vector4 border = {});
  // uv rectangle of rect on the texture: x min, y min, x max, y max.
  Vector4 OuterUv() const;
};

}  // namespace engine

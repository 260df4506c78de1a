#pragma once
// Small helpers the custom interface graphics share: a vertex in a colour (uv 0, 0) and quads
// made of four corners in the order given (triangles 0, 1, 2 and 0, 2, 3).

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/ui/VertexHelper.h"

namespace tiko::mesh {

inline int Vertex(engine::VertexHelper& vh, engine::Vector2 p, engine::Color c, engine::Vector2 uv = {}) {
  vh.AddVert({p.x, p.y, 0}, c, uv);
  return vh.CurrentVertCount() - 1;
}

inline void Quad(engine::VertexHelper& vh, const engine::Vector2 (&p)[4], const engine::Color (&c)[4]) {
  int first = vh.CurrentVertCount();
  for (int i = 0; i < 4; ++i) Vertex(vh, p[i], c[i]);
  vh.AddTriangle(first, first + 1, first + 2);
  vh.AddTriangle(first, first + 2, first + 3);
}

inline void Quad(engine::VertexHelper& vh, const engine::Vector2 (&p)[4], engine::Color c) {
  Quad(vh, p, {c, c, c, c});
}

// Each channel moved towards the target by t.
inline engine::Color Towards(engine::Color from, engine::Color to, float t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

inline engine::Color WithAlpha(engine::Color c, float a) { return {c.r, c.g, c.b, a}; }

}  // namespace tiko::mesh

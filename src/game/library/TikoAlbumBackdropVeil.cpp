/*
 * Builds the veil as a vertex grid over the graphic's own rectangle, with the fade stored as
 * vertex alpha that is interpolated across the triangles.
 */
#include "game/library/TikoAlbumBackdropVeil.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace tiko {

namespace {

float Smooth(float x) { return x * x * (3 - 2 * x); }

// 1 inside, falling to 0 over the outer `band` of the span on each side.
float Falloff(float t, float band) { return Smooth(std::clamp((1 - std::abs(2 * t - 1)) / band, 0.0f, 1.0f)); }

}  // namespace

float TikoAlbumBackdropVeil::Alpha(int column, int row) {
  float u = static_cast<float>(column) / (Columns - 1), v = static_cast<float>(row) / (Rows - 1);
  // The two factors multiply, so every border vertex is fully transparent and the middle reaches
  // 0.93. Across 13 columns, column 0 gives 0, column 1 (u = 0.083) about 0.67, and column 2
  // already 1.
  return 0.93f * Falloff(u, 0.27f) * Falloff(v, 0.2f);
}

void TikoAlbumBackdropVeil::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  engine::Rect r = GetRectTransform().GetRect();
  for (int i = 0; i < Rows; ++i) {
    for (int j = 0; j < Columns; ++j) {
      float u = static_cast<float>(j) / (Columns - 1), v = static_cast<float>(i) / (Rows - 1);
      engine::Color c = Shade;
      c.a = Alpha(j, i);
      vh.AddVert({r.x + u * r.width, r.y + v * r.height, 0}, c, {u, v});
    }
  }
  for (int i = 0; i + 1 < Rows; ++i) {
    for (int j = 0; j + 1 < Columns; ++j) {
      // Vertices were added row by row, so this index must use the same order.
      int k = Columns * i + j;
      vh.AddTriangle(k, k + 1, k + Columns + 1);
      vh.AddTriangle(k, k + Columns + 1, k + Columns);
    }
  }
}

}  // namespace tiko

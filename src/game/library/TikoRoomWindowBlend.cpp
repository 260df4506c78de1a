/*
 * Turns an image's mesh into a grid whose vertex alphas carry a soft border. ModifyMesh reduces
 * the incoming vertices to a bounding rectangle and uv range, clears the helper, then lays out
 * vertices row by row at kStops and joins neighbours into triangles. Each vertex takes its alpha
 * from Fade, the product of two edge fades.
 */
#include "game/library/TikoRoomWindowBlend.h"

#include <algorithm>

#include "engine/ui/VertexHelper.h"

namespace tiko {
namespace {

float Smooth(float x) { return x * x * (3 - 2 * x); }

// Distance to the nearer edge over kFeather, smoothed: at t = 0.025 the ratio is 0.385 and the
// fade 0.33.
float EdgeFade(float t) { return Smooth(std::clamp(std::min(t, 1 - t) / TikoRoomWindowBlend::kFeather, 0.0f, 1.0f)); }

}  // namespace

float TikoRoomWindowBlend::Fade(float x, float y) { return EdgeFade(x) * EdgeFade(y); }

void TikoRoomWindowBlend::ModifyMesh(engine::VertexHelper& vh) {
  if (vh.CurrentVertCount() < 4) return;
  // The image's own quad gives its pixel-adjusted rectangle, uv rectangle and colour.
  const std::vector<engine::UIVertex>& quad = vh.Vertices();
  float left = quad[0].position.x, right = left, bottom = quad[0].position.y, top = bottom;
  float u0 = quad[0].uv0.x, u1 = u0, v0 = quad[0].uv0.y, v1 = v0;
  for (const engine::UIVertex& v : quad) {
    left = std::min(left, v.position.x);
    right = std::max(right, v.position.x);
    bottom = std::min(bottom, v.position.y);
    top = std::max(top, v.position.y);
    u0 = std::min(u0, v.uv0.x);
    u1 = std::max(u1, v.uv0.x);
    v0 = std::min(v0, v.uv0.y);
    v1 = std::max(v1, v.uv0.y);
  }
  // Taken before Clear, since quad may refer to the helper's own vertices.
  const engine::Color32 color = quad[0].color;
  const float z = quad[0].position.z;
  vh.Clear();
  for (float y : kStops)
    for (float x : kStops) {
      engine::Color32 c = color;
      // Adding 0.5 rounds instead of truncating: alpha 255 at (0.025, 0.5) gives 84.
      c.a = static_cast<std::uint8_t>(std::clamp(static_cast<float>(color.a) * Fade(x, y) + 0.5f, 0.0f, 255.0f));
      vh.AddVert({left + (right - left) * x, bottom + (top - bottom) * y, z}, c,
                 engine::Vector4{u0 + (u1 - u0) * x, v0 + (v1 - v0) * y, 0, 0});
    }
  for (int row = 0; row < 5; ++row)
    for (int column = 0; column < 5; ++column) {
      // Six vertices per row, so k + 6 lies directly above k: cell k = 7 uses 7, 8, 14 and 7, 14,
      // 13.
      int k = 6 * row + column;
      vh.AddTriangle(k, k + 1, k + 7);
      vh.AddTriangle(k, k + 7, k + 6);
    }
}

}  // namespace tiko

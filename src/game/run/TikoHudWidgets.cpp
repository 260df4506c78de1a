/*
 * Computes the easing curves of a contact's pop and draws two flat-coloured meshes, a segmented
 * ring and a crown. The curves keep no state and take an age in seconds. The ring holds its value
 * in coarse steps; a changed step marks the vertices dirty, and OnPopulateMesh then refills the
 * helper from the current rectangle.
 */
#include "game/run/TikoHudWidgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"

namespace tiko {

using engine::Vector2;
using engine::Vector3;

float TikoContactMotion::Smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

float TikoContactMotion::Scale(float age) {
  // Both branches give 1.035 at 0.065, and the second lands on 1 at 0.065 + 0.175 = 0.24, so the
  // only jump is the drop to 0.97 at age 0.
  if (age < 0 || age >= 0.24f) return 1;
  if (age < 0.065f) return 0.97f + 0.065f * Smooth(age / 0.065f);
  return 1.035f - 0.035f * Smooth((age - 0.065f) / 0.175f);
}

float TikoContactMotion::Readability(float age, float remaining) {
  return Smooth(age / 0.025f) * std::clamp(remaining / 0.18f, 0.0f, 1.0f);
}

float TikoContactMotion::ArrivalPulse(float age) {
  if (age < 0 || age > 0.28f) return 0;
  return 0.035f * std::sin(std::numbers::pi_v<float> * age / 0.28f);
}

void TikoHudRing::SetProgress(float value) {
  // A step is half a segment: 0.3 * 128 = 38.4 is held as 38 / 128 = 0.296875, which lights 19 of
  // the 64 segments.
  float stepped = std::nearbyint(std::clamp(value, 0.0f, 1.0f) * 128) / 128;
  if (stepped == progress) return;
  progress = stepped;
  SetVerticesDirty();
}

void TikoHudRing::OnPopulateMesh(engine::VertexHelper& vh) {
  engine::Rect r = GetRectTransform().GetRect();
  Vector2 c = r.Center();
  float outer = 0.46f * std::min(r.width, r.height), inner = outer - 4;
  auto at = [&](float radius, int step) {
    // Step 0 is at the top, and the minus sign makes the steps run clockwise.
    float a = (90 - static_cast<float>(step) * 360.0f / Segments) * std::numbers::pi_v<float> / 180;
    return Vector3{c.x + radius * std::cos(a), c.y + radius * std::sin(a), 0};
  };
  for (int i = 0; i < Segments; ++i) {
    engine::Color colour = static_cast<float>(i) / Segments < progress ? GetColor() : Unlit;
    int first = vh.CurrentVertCount();
    vh.AddVert(at(outer, i), colour, {});
    vh.AddVert(at(outer, i + 1), colour, {});
    vh.AddVert(at(inner, i + 1), colour, {});
    vh.AddVert(at(inner, i), colour, {});
    vh.AddTriangle(first, first + 1, first + 2);
    vh.AddTriangle(first, first + 2, first + 3);
  }
}

void TikoFlawlessCrown::OnPopulateMesh(engine::VertexHelper& vh) {
  static constexpr Vector2 kPoints[7] = {{0.09f, 0.82f}, {0.31f, 0.55f}, {0.5f, 0.98f}, {0.69f, 0.55f},
                                         {0.91f, 0.82f}, {0.81f, 0.18f}, {0.19f, 0.18f}};
  // The outline is concave at points 1 and 3, so the triangles are listed by hand. The indices
  // count from 0 and fit only a helper that is empty on entry.
  static constexpr int kTriangles[5][3] = {{0, 1, 6}, {1, 2, 6}, {2, 5, 6}, {2, 3, 5}, {3, 4, 5}};
  engine::Rect r = GetRectTransform().GetRect();
  for (Vector2 p : kPoints) vh.AddVert(Vector3{r.x + p.x * r.width, r.y + p.y * r.height, 0}, GetColor(), {});
  for (const auto& t : kTriangles) vh.AddTriangle(t[0], t[1], t[2]);
}

}  // namespace tiko

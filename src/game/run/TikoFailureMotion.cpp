/*
 * Fades an overlay by the time since it was last enabled, and builds the veil as a triangle fan
 * from a faint centre to a darker rim. FailureStep is the easing that the overlay shares with
 * other motions.
 */
#include "game/run/TikoFailureMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace tiko {

float FailureStep(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

float TikoFailureMotion::AlphaAt(double elapsed) const {
  // FailureStep clamps, so ages beyond 0.45 s stay at full. At 0.225 s with blendOut 0.5 the
  // result is 0.5 × 0.5 = 0.25.
  return FailureStep(static_cast<float>(elapsed / 0.45)) * (1 - blendOut);
}

void TikoFailureMotion::OnEnable() { born = engine::Time::RealTime(); }

void TikoFailureMotion::Update() {
  if (alpha != nullptr) alpha->SetAlpha(AlphaAt(engine::Time::RealTime() - born));
  if (title != nullptr && title->Owner().LocalScale() != engine::Vector3{1, 1, 1})
    title->Owner().SetLocalScale({1, 1, 1});
}

void TikoFailureVeil::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  engine::Rect r = GetRectTransform().GetRect();
  engine::Vector2 centre = r.Center();
  float hw = r.width / 2, hh = r.height / 2;
  engine::Color c = GetColor();
  vh.AddVert({centre.x, centre.y, 0}, engine::Color{c.r, c.g, c.b, c.a * 0.04f}, {0, 0});
  engine::Color rim{c.r, c.g, c.b, c.a * 0.67f};
  for (int i = 0; i < RimVertices; ++i) {
    // 65 vertices over 64 steps: the last repeats the first angle and closes the fan.
    float angle = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / 64;
    // The lower bounds avoid a division by zero along the axes.
    float cx = std::max(std::fabs(std::cos(angle)), 0.0001f), cy = std::max(std::fabs(std::sin(angle)), 0.0001f);
    // The nearer edge wins. In a 200 by 100 rectangle at angle 0, that is min(100, 500000) = 100.
    float d = std::min(hw / cx, hh / cy);
    vh.AddVert({centre.x + d * std::cos(angle), centre.y + d * std::sin(angle), 0}, rim, {0, 0});
  }
  // Vertex 0 is the centre, vertices 1..65 the rim from angle 0 round to 2π.
  for (int i = 1; i < RimVertices; ++i) vh.AddTriangle(0, i, i + 1);
}

}  // namespace tiko

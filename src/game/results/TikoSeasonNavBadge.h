#pragma once
// The live season badge on the navigation's progress button: a thin ring that fills with the
// points of the current tier and, from tier 1 on, a pill reading "S" and the tier. The companion
// keeps it current by polling the points four times a second and fits the tier label to the pill.

#include <cstdint>
#include <functional>

#include "engine/math/Geometry.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Text;
class VertexHelper;
}  // namespace engine

namespace tiko {

class TikoSeasonNavBadge : public engine::Graphic {
 public:
  static constexpr engine::Color Gold{233 / 255.0f, 186 / 255.0f, 115 / 255.0f, 1};
  static constexpr engine::Color Track{70 / 255.0f, 54 / 255.0f, 40 / 255.0f, 1};
  static constexpr engine::Color PillFill{18 / 255.0f, 12 / 255.0f, 8 / 255.0f, 245 / 255.0f};

  float Progress = 0;  // used clamped to 0..1
  bool ShowPill = false;

  // The pill's rectangle in the graphic's local space.
  engine::Rect PillRect() const;
  // Marks the mesh for rebuilding after Progress or ShowPill changed.
  void Redraw() { SetVerticesDirty(); }

  // The 44 outline points of a rectangle with rounded corners (radius limited to half the smaller
  // side): top right, top left, bottom left, bottom right, eleven points each.
  static void RoundedOutline(engine::Rect rect, float radius, engine::Vector2 (&points)[44]);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  static void ArcBand(engine::VertexHelper& vh, engine::Vector2 centre, float inner, float outer, float from, float to,
                      engine::Color colour);
  void Pill(engine::VertexHelper& vh, float scale) const;
};

class TikoSeasonNavLabelFit : public engine::Behaviour {
 public:
  static constexpr float PollSeconds = 0.25f;
  engine::Text* Label = nullptr;
  std::function<std::int32_t()> Points;
  std::int32_t shownPoints = -1;
  float nextCheck = 0;
  engine::Rect last;

  // Reads the points and, when they changed, updates the badge and the label.
  void Apply();

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  void FitLabel(TikoSeasonNavBadge& badge);
};

}  // namespace tiko

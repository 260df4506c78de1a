#pragma once
// The motion of the failure road's canvas pieces, all on unscaled real time so they keep moving
// while the run is paused: the overlay's fade (TikoFailureMotion) and its veil that darkens
// towards the edges of the whole rectangle (TikoFailureVeil).

#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace engine {
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace tiko {

// Smoothstep on a value clamped to 0..1: 3x² − 2x³.
float FailureStep(float x);

class TikoFailureMotion : public engine::Behaviour {
 public:
  static constexpr float SettleSeconds = 1.65f;
  float duration = SettleSeconds;
  engine::CanvasGroup* alpha = nullptr;
  engine::RectTransform* title = nullptr;
  // Set by the failure sequence while the revive page comes up: 1 hides the overlay whatever its age.
  float blendOut = 0;
  double born = 0;

  // The overlay's alpha at an age since it was enabled.
  float AlphaAt(double elapsed) const;

 protected:
  void OnEnable() override;
  void Update() override;
};

class TikoFailureVeil : public engine::Graphic {
 public:
  static constexpr int RimVertices = 65;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko

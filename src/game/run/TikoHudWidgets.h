#pragma once
// The small drawn pieces of the in-run HUD: the multiplier ring, the crown beside the flawless
// label, and the shared curves of a contact's pop. The ring and the crown rebuild their mesh only
// when their value or rectangle changes, filling the graphic's kept vertex lists.

#include "engine/ui/Graphic.h"

namespace tiko {

class TikoContactMotion {
 public:
  // The pop of a fresh judgement: up from 0.97 to 1.035 in 65 ms, settling to 1 at 0.24 s.
  static float Scale(float age);
  // Fades in over 25 ms and out over the last 0.18 s of the remaining life.
  static float Readability(float age, float remaining);
  static float ArrivalPulse(float age);
  static float Smooth(float x);
};

class TikoHudRing : public engine::Graphic {
 public:
  static constexpr int Segments = 64;
  static constexpr engine::Color Unlit{0.2f, 0.25f, 0.27f, 0.65f};
  float Progress() const { return progress; }
  // Clamped to 0..1 and held in 128ths; redraws only when that changes.
  void SetProgress(float value);

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  float progress = 0;
};

class TikoFlawlessCrown : public engine::Graphic {
 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

}  // namespace tiko

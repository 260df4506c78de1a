#pragma once
// Masks that limit what the subtree below them shows and where it can be hit.
//   Mask: the shape of the graphic on its object (a rounded panel, say) through the stencil
//     buffer; the graphic itself is drawn only when showMaskGraphic is set.
//   RectClip: the object's rectangle, with soft edges that fade content out over a width in canvas
//     units (in screen space; a rotated clip clips to the box around its corners).

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {

class Mask : public Behaviour {
 public:
  bool ShowMaskGraphic() const { return showMaskGraphic_; }
  void SetShowMaskGraphic(bool show);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool showMaskGraphic_ = true;
};

class RectClip : public Behaviour {
 public:
  Vector2 Softness() const { return softness_; }
  void SetSoftness(Vector2 softness);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Vector2 softness_;
};

}  // namespace engine

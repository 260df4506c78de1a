#pragma once
// Keeps its object at an aspect ratio (width ÷ height): driven by its width or its height, as
// large as fits inside the parent, or covering the parent entirely (the overhang is cropped by
// whatever clips the parent).

#include "engine/scene/Behaviour.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

class AspectRatioFitter : public Behaviour, public LayoutController {
 public:
  AspectMode AspectModeValue() const { return mode_; }
  void SetAspectMode(AspectMode mode);
  float AspectRatio() const { return ratio_; }
  void SetAspectRatio(float ratio);
  void SetLayoutHorizontal() override;
  void SetLayoutVertical() override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Apply();
  AspectMode mode_ = AspectMode::None;
  float ratio_ = 1;
};

}  // namespace engine

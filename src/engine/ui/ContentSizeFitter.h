#pragma once
// Sizes its own object from the layout sizes of its object (a layout group or a text): per axis
// unconstrained, the minimum or the preferred size.

#include "engine/scene/Behaviour.h"
#include "engine/ui/LayoutElement.h"

namespace engine {

enum class FitMode { Unconstrained, MinSize, PreferredSize };

class ContentSizeFitter : public Behaviour, public LayoutController {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void Changed();
  void SetLayoutHorizontal() override { Fit(0); }
  void SetLayoutVertical() override { Fit(1); }

 protected:
  void OnEnable() override { Changed(); }
  void OnDisable() override { Changed(); }

 private:
  void Fit(int axis);
};

}  // namespace engine

/*
 * Resizes a rectangle to a width-to-height ratio during canvas layout. Setters and enable changes
 * only mark the structure as changed; the sizes follow when layout calls SetLayoutVertical.
 */
#include "engine/ui/AspectRatioFitter.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void AspectRatioFitter::SetAspectMode(AspectMode mode) {
  mode_ = mode;
  Canvas::MarkStructureChanged();
}

void AspectRatioFitter::SetAspectRatio(float ratio) {
  // The lower bound keeps Apply from dividing by zero: a ratio of 0 becomes 0.001.
  ratio_ = std::max(ratio, 0.001f);
  Canvas::MarkStructureChanged();
}

void AspectRatioFitter::OnEnable() { Canvas::MarkStructureChanged(); }
void AspectRatioFitter::OnDisable() { Canvas::MarkStructureChanged(); }
// Nothing is done here, since Apply handles either axis in the vertical call.
void AspectRatioFitter::SetLayoutHorizontal() {}
void AspectRatioFitter::SetLayoutVertical() { Apply(); }

void AspectRatioFitter::Apply() {
  RectTransform& rect = *RectTransform::Of(Owner());
  switch (mode_) {
    case AspectMode::None:
      return;
    case AspectMode::WidthControlsHeight:
      rect.SetSizeWithCurrentAnchors(1, rect.Size().x / ratio_);
      return;
    case AspectMode::HeightControlsWidth:
      rect.SetSizeWithCurrentAnchors(0, rect.Size().y * ratio_);
      return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      RectTransform* parent = rect.ParentRect();
      if (parent == nullptr) return;
      Vector2 p = parent->Size();
      float width = p.x, height = p.x / ratio_;
      bool tooTall = height > p.y;
      // For a 200 by 100 parent and ratio 1, the first try is 200 by 200, too tall: fitting takes
      // 100 by 100, enveloping keeps 200 by 200.
      if (mode_ == AspectMode::FitInParent ? tooTall : !tooTall) {
        height = p.y;
        width = p.y * ratio_;
      }
      // Centred on the parent, whatever the pivot.
      rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
      rect.SetSizeDelta({width, height});
      Vector2 pivot = rect.Pivot();
      // With pivot x 0 and width 100, x becomes -50.
      rect.SetAnchoredPosition({(pivot.x - 0.5f) * width, (pivot.y - 0.5f) * height});
      return;
    }
  }
}

}  // namespace engine

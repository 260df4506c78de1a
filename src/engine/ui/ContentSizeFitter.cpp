/*
 * Fit runs per axis, 0 horizontal and 1 vertical, and leaves an Unconstrained axis untouched; the
 * mode fields are plain data, so call Changed after writing one.
 */
#include "engine/ui/ContentSizeFitter.h"

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void ContentSizeFitter::Changed() { Canvas::MarkStructureChanged(); }

void ContentSizeFitter::Fit(int axis) {
  FitMode mode = axis == 0 ? horizontalFit : verticalFit;
  if (mode == FitMode::Unconstrained) return;
  float size =
      mode == FitMode::MinSize ? LayoutUtility::MinSize(Owner(), axis) : LayoutUtility::PreferredSize(Owner(), axis);
  RectTransform::Of(Owner())->SetSizeWithCurrentAnchors(axis, size);
}

}  // namespace engine

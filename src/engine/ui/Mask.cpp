/*
 * Stores the settings of both masks and reports changes to the canvas as structure changes; the
 * setters do not compare, so setting an equal value reports too.
 */
#include "engine/ui/Mask.h"

#include "engine/ui/Canvas.h"

namespace engine {

void Mask::SetShowMaskGraphic(bool show) {
  showMaskGraphic_ = show;
  Canvas::MarkStructureChanged();
}
void Mask::OnEnable() { Canvas::MarkStructureChanged(); }
void Mask::OnDisable() { Canvas::MarkStructureChanged(); }

void RectClip::SetSoftness(Vector2 softness) {
  softness_ = softness;
  Canvas::MarkStructureChanged();
}
void RectClip::OnEnable() { Canvas::MarkStructureChanged(); }
void RectClip::OnDisable() { Canvas::MarkStructureChanged(); }

}  // namespace engine

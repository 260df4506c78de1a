#include "engine/ui/CanvasGroup.h"

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiKinds.h"

namespace engine {

// The canvas follows alphas on its own and rewrites only the colours below a fading group.
void CanvasGroup::SetAlpha(float alpha) { alpha_ = alpha; }

void CanvasGroup::SetInteractable(bool interactable) {
  interactable_ = interactable;
  Canvas::MarkStructureChanged();
}

void CanvasGroup::SetBlocksRaycasts(bool blocks) { blocksRaycasts_ = blocks; }

void CanvasGroup::SetIgnoreParentGroups(bool ignore) {
  ignoreParentGroups_ = ignore;
  Canvas::MarkStructureChanged();
}

void CanvasGroup::OnEnable() { Canvas::MarkStructureChanged(); }
void CanvasGroup::OnDisable() { Canvas::MarkStructureChanged(); }

namespace {

template <class F>
bool AllGroups(const Object& object, F allows) {
  for (const Object* o = &object; o != nullptr; o = o->Parent()) {
    // The components are walked in place: every selectable asks this every frame.
    for (const auto& component : o->Components()) {
      auto* group = UiCast<CanvasGroup>(*component);
      if (group == nullptr || group->IsDestroying() || !group->IsActiveAndEnabled()) continue;
      if (!allows(*group)) return false;
      if (group->IgnoreParentGroups()) return true;
    }
  }
  return true;
}

}  // namespace

bool CanvasGroup::AllowsInteraction(const Object& object) {
  return AllGroups(object, [](const CanvasGroup& g) { return g.Interactable(); });
}

bool CanvasGroup::AllowsRaycasts(const Object& object) {
  return AllGroups(object, [](const CanvasGroup& g) { return g.BlocksRaycasts(); });
}

}  // namespace engine

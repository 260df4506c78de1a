/*
 * Runs layout over the active objects of a tree in two passes per axis. Gather lets children
 * compute their layout inputs before their parent, then Distribute lets a parent's controllers act
 * before its children are visited. An inactive object ends the descent in both passes, so nothing
 * below it is laid out.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <vector>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiKinds.h"

namespace engine {

namespace {

// A component that is not a Behaviour cannot be disabled, so it counts as live.
bool Live(const Component& c) {
  auto* behaviour = UiCast<const Behaviour>(c);
  return behaviour == nullptr || behaviour->IsActiveAndEnabled();
}

void Gather(Object& object, int axis) {
  if (!object.ActiveInHierarchy()) return;
  // Children go first, so that a source on this object can build on inputs already computed below
  // it.
  for (Object* child : object.Children()) Gather(*child, axis);
  for (const auto& c : object.Components()) {
    auto* source = UiCast<LayoutSource>(*c);
    if (source == nullptr || !Live(*c)) continue;
    GuardedCall(*c, "layout", [&] {
      if (axis == 0) {
        source->CalculateLayoutInputHorizontal();
      } else {
        source->CalculateLayoutInputVertical();
      }
    });
  }
}

void Distribute(Object& object, int axis) {
  if (!object.ActiveInHierarchy()) return;
  // Fitters of the object first, then the groups that size its children.
  for (bool groups : {false, true}) {
    for (const auto& c : object.Components()) {
      auto* controller = UiCast<LayoutController>(*c);
      if (controller == nullptr || !Live(*c) || controller->ControlsChildren() != groups) continue;
      GuardedCall(*c, "layout", [&] {
        if (axis == 0) {
          controller->SetLayoutHorizontal();
        } else {
          controller->SetLayoutVertical();
        }
      });
    }
  }
  for (Object* child : object.Children()) Distribute(*child, axis);
}

}  // namespace

void LayoutRebuilder::RebuildTree(Object& root) {
  for (int axis : {0, 1}) {
    Gather(root, axis);
    Distribute(root, axis);
  }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& rect) {
  RebuildTree(rect.Owner());
  // Placement comes last because positions depend on the parent sizes that the rebuild has just
  // set.
  Canvas::ApplyPlacements(rect.Owner());
}

}  // namespace engine

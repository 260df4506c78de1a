/*
 * Answers layout's questions about an object by scanning its components. Sizes go through Resolve,
 * which picks one value among the active layout sources by priority. Ignored and SizesRead tell
 * whether a parent group skips the object and whether a change of its size matters to layout.
 */
#include "engine/ui/LayoutElement.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiKinds.h"

namespace engine {

void LayoutElement::Changed() { Canvas::MarkStructureChanged(); }

namespace {

// A component that is not a Behaviour has no enabled state and counts as active.
bool Active(const Component& c) {
  auto* behaviour = UiCast<const Behaviour>(c);
  return behaviour == nullptr || behaviour->IsActiveAndEnabled();
}

// Highest priority wins, and the larger value wins a tie. An image preferring 64 at priority 0
// loses to a layout element asking for 40 at priority 1; if that element holds -1 it is skipped
// and 64 stands.
template <class F>
float Resolve(const Object& object, F read, float fallback) {
  float value = fallback;
  int priority = -1000000;
  for (const auto& c : object.Components()) {
    auto* source = UiCast<const LayoutSource>(*c);
    if (source == nullptr || !Active(*c)) continue;
    float v = read(*source);
    if (v < 0) continue;
    int p = source->LayoutPriority();
    if (p > priority) {
      priority = p;
      value = v;
    } else if (p == priority) {
      value = std::max(value, v);
    }
  }
  return value;
}

}  // namespace

float LayoutUtility::MinSize(const Object& object, int axis) {
  return axis == 0 ? Resolve(
                         object, [](const LayoutSource& s) { return s.MinWidth(); }, 0)
                   : Resolve(
                         object, [](const LayoutSource& s) { return s.MinHeight(); }, 0);
}

float LayoutUtility::PreferredSize(const Object& object, int axis) {
  float preferred = axis == 0 ? Resolve(
                                    object, [](const LayoutSource& s) { return s.PreferredWidth(); }, 0)
                              : Resolve(
                                    object, [](const LayoutSource& s) { return s.PreferredHeight(); }, 0);
  // Raised to the minimum, so callers can rely on preferred being at least min.
  return std::max(preferred, MinSize(object, axis));
}

float LayoutUtility::FlexibleSize(const Object& object, int axis) {
  return axis == 0 ? Resolve(
                         object, [](const LayoutSource& s) { return s.FlexibleWidth(); }, 0)
                   : Resolve(
                         object, [](const LayoutSource& s) { return s.FlexibleHeight(); }, 0);
}

bool LayoutUtility::Ignored(const Object& object) {
  for (const auto& c : object.Components()) {
    auto* source = UiCast<const LayoutSource>(*c);
    if (source != nullptr && Active(*c) && source->IgnoreLayout()) return true;
  }
  return false;
}

bool LayoutUtility::SizesRead(const Object& object) {
  // Enabled state is not checked here, so a disabled controller still counts.
  for (const auto& c : object.Components())
    if (UiCast<const LayoutController>(*c) != nullptr) return true;
  if (const Object* parent = object.Parent()) {
    for (const auto& c : parent->Components()) {
      auto* controller = UiCast<const LayoutController>(*c);
      if (controller != nullptr && controller->ControlsChildren()) return true;
    }
  }
  return false;
}

}  // namespace engine

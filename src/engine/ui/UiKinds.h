#pragma once
// What the interface's per-frame steps (the canvas's fingerprint, batch and placements, layout,
// rectangles reading their parents) ask of a component's type, found once per component with
// dynamic casts and kept on it: its type is fixed once it is attached, and casting every component
// of a tree on every frame was most of a canvas's step.

#include <cstdint>
#include <type_traits>

#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The kinds asked, each a bit of UiKinds (bit 0: the kinds were found).
template <class... Kinds>
struct UiKindList {};
using UiKindTypes = UiKindList<Behaviour, RectTransform, Graphic, CanvasGroup, RectClip, Mask, Canvas, MeshModifier,
                               LayoutSource, LayoutController>;
inline constexpr std::uint32_t kUiKindsKnown = 1;

template <class T, class First, class... Rest>
constexpr std::uint32_t UiKindBit(UiKindList<First, Rest...> /*kinds*/) {
  if constexpr (std::is_same_v<T, First>)
    return 2;
  else
    return 2 * UiKindBit<T>(UiKindList<Rest...>{});
}

// The kinds of a component (the bits above), found on the first ask.
std::uint32_t UiKinds(const Component& component);

// The component as a T (one of the kinds above), or null: dynamic_cast's answer. Only the
// interfaces a component mixes in beside its base (layout sources, controllers) still cast, and
// only for the components that are one.
template <class T>
T* UiCast(const Component& component) {
  using Plain = std::remove_const_t<T>;
  if ((UiKinds(component) & UiKindBit<Plain>(UiKindTypes{})) == 0) return nullptr;
  auto& mutableComponent = const_cast<Component&>(component);
  if constexpr (std::is_base_of_v<Component, Plain>)
    return static_cast<T*>(&mutableComponent);
  else
    return dynamic_cast<T*>(&mutableComponent);
}

// Object::GetComponent<T> for the kinds above: the first such component not being destroyed.
template <class T>
T* UiComponent(const Object& object) {
  for (const auto& c : object.Components())
    if (T* t = UiCast<T>(*c); t != nullptr && !c->IsDestroying()) return t;
  return nullptr;
}

}  // namespace engine

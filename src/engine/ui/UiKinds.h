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

namespace ui_kind {
enum : std::uint32_t {
  Known = 1u << 0,
  Behaviour = 1u << 1,
  RectTransform = 1u << 2,
  Graphic = 1u << 3,
  CanvasGroup = 1u << 4,
  RectClip = 1u << 5,
  Mask = 1u << 6,
  Canvas = 1u << 7,
  MeshModifier = 1u << 8,
  LayoutSource = 1u << 9,
  LayoutController = 1u << 10,
};
}  // namespace ui_kind

// The kinds of a component (ui_kind bits), found on the first ask.
std::uint32_t UiKinds(const Component& component);

template <class T>
struct UiKindOf;
template <>
struct UiKindOf<Behaviour> : std::integral_constant<std::uint32_t, ui_kind::Behaviour> {};
template <>
struct UiKindOf<RectTransform> : std::integral_constant<std::uint32_t, ui_kind::RectTransform> {};
template <>
struct UiKindOf<Graphic> : std::integral_constant<std::uint32_t, ui_kind::Graphic> {};
template <>
struct UiKindOf<CanvasGroup> : std::integral_constant<std::uint32_t, ui_kind::CanvasGroup> {};
template <>
struct UiKindOf<RectClip> : std::integral_constant<std::uint32_t, ui_kind::RectClip> {};
template <>
struct UiKindOf<Mask> : std::integral_constant<std::uint32_t, ui_kind::Mask> {};
template <>
struct UiKindOf<Canvas> : std::integral_constant<std::uint32_t, ui_kind::Canvas> {};
template <>
struct UiKindOf<MeshModifier> : std::integral_constant<std::uint32_t, ui_kind::MeshModifier> {};
template <>
struct UiKindOf<LayoutSource> : std::integral_constant<std::uint32_t, ui_kind::LayoutSource> {};
template <>
struct UiKindOf<LayoutController> : std::integral_constant<std::uint32_t, ui_kind::LayoutController> {};

// The component as a T (one of the kinds above), or null: dynamic_cast's answer. Only the
// interfaces a component mixes in beside its base (layout sources, controllers) still cast, and
// only for the components that are one.
template <class T>
T* UiCast(const Component& component) {
  using Plain = std::remove_const_t<T>;
  if ((UiKinds(component) & UiKindOf<Plain>::value) == 0) return nullptr;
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

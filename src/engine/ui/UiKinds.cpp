#include "engine/ui/UiKinds.h"

namespace engine {

namespace {

template <class T>
std::uint32_t KindIf(const Component& component) {
  return dynamic_cast<const T*>(&component) != nullptr ? UiKindOf<T>::value : 0;
}

std::uint32_t FindKinds(const Component& c) {
  return ui_kind::Known | KindIf<Behaviour>(c) | KindIf<RectTransform>(c) | KindIf<Graphic>(c) |
         KindIf<CanvasGroup>(c) | KindIf<RectClip>(c) | KindIf<Mask>(c) | KindIf<Canvas>(c) |
         KindIf<MeshModifier>(c) | KindIf<LayoutSource>(c) | KindIf<LayoutController>(c);
}

}  // namespace

std::uint32_t UiKinds(const Component& component) {
  std::uint32_t& kinds = component.TypeTags();
  if (kinds == 0) kinds = FindKinds(component);
  return kinds;
}

}  // namespace engine

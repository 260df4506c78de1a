/*
 * Folds one cast per listed kind into a bit mask kept on the component; 0 means not yet asked, as
 * bit 0 is set in each result.
 */
#include "engine/ui/UiKinds.h"

namespace engine {

namespace {

template <class... Kinds>
std::uint32_t FindKinds(const Component& c, UiKindList<Kinds...> kinds) {
  return kUiKindsKnown | ((dynamic_cast<const Kinds*>(&c) != nullptr ? UiKindBit<Kinds>(kinds) : 0) | ...);
}

}  // namespace

std::uint32_t UiKinds(const Component& component) {
  std::uint32_t& kinds = component.TypeTags();
  if (kinds == 0) kinds = FindKinds(component, UiKindTypes{});
  return kinds;
}

}  // namespace engine

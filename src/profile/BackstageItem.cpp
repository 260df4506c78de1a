/*
 * Builds a style item with its colour texts already parsed, so readers get ready Rgba values.
 */
#include "profile/BackstageItem.h"

namespace tiko {

// A pad given "0E0A07", "" and "" gets the same colour three times. Tap and accent have no
// fallback: an empty one makes Rgba::Hex throw.
BackstageItem::BackstageItem(std::string group, std::string id, std::string name, std::int32_t cost,
                             std::string_view tap, std::string_view swipe, std::string_view hold,
                             std::string_view accent, float metal, std::int32_t style)
    : Group(std::move(group)),
      Id(std::move(id)),
      Name(std::move(name)),
      Cost(cost),
      Tap(Rgba::Hex(tap)),
      Swipe(Rgba::Hex(swipe.empty() ? tap : swipe)),
      Hold(Rgba::Hex(hold.empty() ? tap : hold)),
      Accent(Rgba::Hex(accent)),
      Metallic(metal),
      Style(style) {}

}  // namespace tiko

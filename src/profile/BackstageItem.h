#pragma once
// One style item of the backstage studio: a note card, pad, hit effect or finish.

#include <cstdint>
#include <string>

#include "profile/Rgba.h"

namespace tiko {

struct BackstageItem {
  // Colours come as six hex digits without "#"; an empty swipe or hold colour means the tap colour.
  BackstageItem(std::string group, std::string id, std::string name, std::int32_t cost, std::string_view tap,
                std::string_view swipe, std::string_view hold, std::string_view accent, float metal,
                std::int32_t style);

  std::string Group;  // "note", "pad", "hit" or "finish"
  std::string Id;
  std::string Name;   // German display name
  std::int32_t Cost;  // 0: free, owned by every player
  Rgba Tap;
  Rgba Swipe;
  Rgba Hold;
  Rgba Accent;
  float Metallic;
  std::int32_t Style;  // look variant on the stage

  // The style key the profile stores: group, ":" and id.
  std::string Key() const { return Group + ":" + Id; }
};

}  // namespace tiko

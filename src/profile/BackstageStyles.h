#pragma once
// The 21 style items that V buys in the backstage studio. The table is built once and shared.

#include <string_view>
#include <vector>

#include "profile/BackstageItem.h"

namespace tiko {

class TikoProfile;

struct BackstageStyles {
  static const std::vector<BackstageItem>& All();
  // The item with that style key, or none.
  static const BackstageItem* Find(std::string_view key);
  // Whether the key names a free item.
  static bool Free(std::string_view key);
  // The item of the group with that id; else the group's free default; none for an unknown group.
  static const BackstageItem* Get(std::string_view group, std::string_view id);
  // The colour that tints the interface and the stage for the player's current look.
  static Rgba Accent(const TikoProfile& profile);
};

}  // namespace tiko

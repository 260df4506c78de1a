#pragma once
// The 15 trophies in display order. The table is built once and shared.

#include <vector>

#include "profile/TikoAchievement.h"

namespace tiko {

struct TikoAchievements {
  static const std::vector<TikoAchievement>& All();
};

}  // namespace tiko

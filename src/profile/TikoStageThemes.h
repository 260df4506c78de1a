#pragma once
// The 11 stage themes that open with the player's level. The table is built once and shared.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "profile/StageTheme.h"

namespace tiko {

class TikoProfile;

struct TikoStageThemes {
  static const std::vector<StageTheme>& All();
  // The theme with that id, else the chapter boss theme of that id, else the first theme.
  static const StageTheme& Find(std::string_view id);
  // Whether a row of the table has that id and opens at the level (boss themes never do).
  static bool Available(std::string_view id, std::int32_t level);
  // The same at the profile's level (1 without a profile); else whether the profile earned the
  // chapter boss theme.
  static bool Available(std::string_view id, const TikoProfile* profile);
  // The last theme that opens at or below the level; the first theme when none does.
  static const StageTheme& CurrentRank(std::int32_t level);
  // The one-line preview of the next level's reward on the progress page.
  static std::string NextReward(std::int32_t level);
};

}  // namespace tiko

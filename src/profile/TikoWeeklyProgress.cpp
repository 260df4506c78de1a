/*
 * Turns a goal number into progress: songs for 0, genres for 1, otherwise the flawless flag as 1
 * or 0.
 */
#include "profile/TikoWeeklyProgress.h"

#include "base/Numbers.h"

namespace tiko {

std::int32_t TikoWeeklyProgress::Count(std::int32_t goal) const {
  if (goal == 0) return SaturateToInt32(static_cast<std::int64_t>(songs.size()));
  if (goal == 1) return SaturateToInt32(static_cast<std::int64_t>(genres.size()));
  return flawless ? 1 : 0;
}

}  // namespace tiko

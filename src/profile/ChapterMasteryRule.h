#pragma once
// The rewards of one chapter of the song tour: a stage reward once its stage goals are met, a boss
// reward once every song of the chapter is mastered, and the boss stage theme that reward opens.

#include <cstdint>
#include <string>

#include "profile/StageTheme.h"

namespace tiko {

struct ChapterMasteryRule {
  ChapterMasteryRule(std::int32_t chapter, std::string title, std::string crownTitle, std::int32_t stageRewardV,
                     std::int32_t bossRewardV, std::string themeId, std::string themeName, std::string themeRank,
                     std::string hex)
      : Chapter(chapter),
        StageRewardV(stageRewardV),
        BossRewardV(bossRewardV),
        Title(std::move(title)),
        CrownTitle(std::move(crownTitle)),
        BossTheme(std::move(themeId), std::move(themeName), std::move(themeRank), BossThemeLevel, std::move(hex)) {}

  // Boss themes never open by level.
  static constexpr std::int32_t BossThemeLevel = 99;

  std::int32_t Chapter;  // 1..6
  std::int32_t StageRewardV;
  std::int32_t BossRewardV;
  std::string Title;
  std::string CrownTitle;  // the name of the boss reward
  StageTheme BossTheme;
};

}  // namespace tiko

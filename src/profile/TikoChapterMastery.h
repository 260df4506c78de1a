#pragma once
// The six chapters of the song tour with their rewards. The table is built once and shared.

#include <cstdint>
#include <string_view>
#include <vector>

#include "profile/ChapterMasteryRule.h"

namespace tiko {

struct TikoChapterMastery {
  static const std::vector<ChapterMasteryRule>& All();
  // The rule of a chapter, the number clamped to 1..6.
  static const ChapterMasteryRule& ForChapter(std::int32_t chapter);
  // The rule whose boss theme has that id, or none.
  static const ChapterMasteryRule* FindByTheme(std::string_view themeId);
};

}  // namespace tiko

/*
 * Serves the chapter reward table by chapter number or by boss theme id. The references and
 * pointers it hands out lead into one static table, so they stay valid for the rest of the run.
 */
#include "profile/TikoChapterMastery.h"

#include <algorithm>

namespace tiko {

const std::vector<ChapterMasteryRule>& TikoChapterMastery::All() {
  static const std::vector<ChapterMasteryRule> all = {
      {1, "Drelmar", "Drelmar-Krone", 20, 40, "boss-drelmar", "Drelmar-Kupfer", "Drelmar-Meister", "#F48C48"},
      {2, "Vessintor", "Vessintor-Krone", 25, 50, "boss-vessintor", "Tavelune-Cyan", "Vessintor-Meister", "#3CE8F5"},
      {3, "Quarnelle", "Quarnelle-Krone", 30, 60, "boss-quarnelle", "Volt-Karmesin", "Quarnelle-Boss", "#FF4D6D"},
      {4, "Ombrisk", "Ombrisk-Krone", 35, 70, "boss-ombrisk", "Echo-Amethyst", "Ombrisk-Virtuose", "#B87CFF"},
      {5, "Tavelune", "Tavelune-Krone", 40, 80, "boss-tavelune", "Nordlicht-Jade", "Tavelune-Ikone", "#4DFFBC"},
      {6, "Korrafen", "Korrafen-Krone", 50, 100, "boss-korrafen", "Korrafen-Glut", "Korrafen-Champion", "#FF6B2B"},
  };
  return all;
}

const ChapterMasteryRule& TikoChapterMastery::ForChapter(std::int32_t chapter) {
  // Row order matters: chapter n sits at index n - 1, so 0 gives the first row and 9 the sixth.
  // The 6 is fixed here and needs changing with the table.
  return All()[static_cast<std::size_t>(std::clamp(chapter, 1, 6) - 1)];
}

const ChapterMasteryRule* TikoChapterMastery::FindByTheme(std::string_view themeId) {
  for (const ChapterMasteryRule& rule : All())
    if (rule.BossTheme.Id == themeId) return &rule;
  return nullptr;
}

}  // namespace tiko

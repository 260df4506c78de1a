/*
 * Answers questions about stage themes from one fixed table: which theme an id names, whether it
 * is open, which rank a level has and what the next level brings. Chapter boss themes are not in
 * the table; they come from TikoChapterMastery when looked up and from the profile when
 * availability is asked.
 */
#include "profile/TikoStageThemes.h"

#include <limits>

#include "core/progression/CurrencyRules.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {

const std::vector<StageTheme>& TikoStageThemes::All() {
  // Rows must stay in rising order of level: CurrentRank keeps the last row that fits, and
  // NextReward takes the first row above the level.
  static const std::vector<StageTheme> themes = {
      {"amber", "Bernstein-Studio", "Newcomer", 1, "#E9BA73"},
      {"night", "Nachttiko-Blau", "Taktgefühl", 5, "#66B9EE"},
      {"emerald", "Smaragd-Club", "Rhythmus-Handwerk", 10, "#60D7B0"},
      {"arena", "Konzert-Arena · Purpur & Gold", "Bühnen-Profi", 15, "#C48BE8"},
      {"platinum", "Platin-Monolith", "Flow-Meister", 20, "#BDDEE9"},
      {"solar", "Solar-Flare", "Headliner", 25, "#FFA866"},
      {"aurora", "Aurora-Live", "Festival-Ikone", 30, "#78E5D4"},
      {"velvet", "Velvet-Nacht", "Virtuose", 35, "#E49CCE"},
      {"prism", "Prisma-Palast", "Konzert-Legende", 40, "#A9ACFF"},
      {"starlight", "Sternen-Lounge", "Tiko-Ikone", 45, "#D3E6FF"},
      {"legacy", "Golden Legacy", "OSTRABEL-Legende", 50, "#FFE4A2"},
  };
  return themes;
}

const StageTheme& TikoStageThemes::Find(std::string_view id) {
  for (const StageTheme& theme : All())
    if (theme.Id == id) return theme;
  // Asked only after the table, so a table row wins over a boss theme with the same id.
  if (const ChapterMasteryRule* rule = TikoChapterMastery::FindByTheme(id)) return rule->BossTheme;
  // An unknown or empty id ends at "amber", so callers need no null check.
  return All().front();
}

bool TikoStageThemes::Available(std::string_view id, std::int32_t level) {
  for (const StageTheme& theme : All())
    if (theme.Id == id && theme.Level <= level) return true;
  return false;
}

bool TikoStageThemes::Available(std::string_view id, const TikoProfile* profile) {
  // Without a profile, level 1 leaves only "amber" open.
  if (Available(id, profile ? profile->Level() : 1)) return true;
  return profile && profile->BossStageOpen(id);
}

const StageTheme& TikoStageThemes::CurrentRank(std::int32_t level) {
  const StageTheme* current = &All().front();
  // At level 12 the rows for 1, 5 and 10 fit and the last one, "emerald", remains.
  for (const StageTheme& theme : All())
    if (theme.Level <= level) current = &theme;
  return *current;
}

std::string TikoStageThemes::NextReward(std::int32_t level) {
  // The level after the last one has no next level to preview.
  std::int32_t next = level == std::numeric_limits<std::int32_t>::max() ? level : level + 1;
  std::string text = "Level " + std::to_string(next) + ": +" + std::to_string(CurrencyRules::LevelReward(next)) + " V";
  // Level 9 previews level 10 and names its theme on the same line. Level 10 previews 11, which
  // has no theme, so a second line points to "arena" at 15. From level 50 on only the V reward is
  // left.
  for (const StageTheme& theme : All())
    if (theme.Level == next) return text + " · " + theme.Name;
  for (const StageTheme& theme : All())
    if (theme.Level > level)
      return text + "\nNächste Bühne ab Level " + std::to_string(theme.Level) + ": " + theme.Name;
  return text;
}

}  // namespace tiko

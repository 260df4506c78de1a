/*
 * Holds the style table and answers lookups by style key. Free and Get both rely on Find, a linear
 * scan of All(), and Accent asks Get for the equipped finish and note skin before it turns to the
 * stage theme. The table is constant once built, so the returned item pointers stay valid while
 * the program runs.
 */
#include "profile/BackstageStyles.h"

#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {

const std::vector<BackstageItem>& BackstageStyles::All() {
  // Row order matters: Get takes a group's first row with cost 0 as its default, and
  // ShopOffers::List keeps the paid rows in this order to choose the weekly offer. A malformed
  // colour here throws on the first call to All().
  static const std::vector<BackstageItem> items = {
      {"note", "classic", "Klassik-Elfenbein", 0, "F0DBAA", "E9BA73", "E8DAC4", "E9BA73", 0.12f, 0},
      {"note", "obsidian", "Obsidian & Gold", 60, "262F37", "D8B577", "B9A584", "FFD785", 0.65f, 1},
      {"note", "ice", "Platin & Eisblau", 80, "C7DEE9", "42E3EF", "7BAACB", "9FEAFF", 0.85f, 2},
      {"note", "ruby", "Rubin-Glut", 100, "963746", "FF9C36", "C25C76", "FFC27C", 0.45f, 3},
      {"note", "emerald", "Smaragd-Matrix", 120, "3A8A77", "C8F658", "6BCEAA", "A2FFE2", 0.55f, 4},
      {"note", "prism", "OSTRABEL Prisma (Signature)", 180, "5A536D", "E1ACFF", "8BCFDC", "E6C5FF", 0.9f, 5},
      {"pad", "studio", "Studio-Schiefer", 0, "0E0A07", "", "", "E9BA73", 0.12f, 0},
      {"pad", "piano", "Konzert-Flügel", 50, "242C32", "", "", "F6E9CF", 0.65f, 1},
      {"pad", "gold", "Massives Gold", 90, "69522D", "", "", "FFE9A5", 0.88f, 2},
      {"pad", "neon", "Neon-Impuls", 110, "12272D", "", "", "6EE2FF", 0.55f, 3},
      {"pad", "crystal", "Diamant-Kristall", 150, "354859", "", "", "C2F4FF", 0.94f, 4},
      {"hit", "breath", "Goldener Lichthauch", 0, "FFFFFF", "", "", "E9BA73", 0, 0},
      {"hit", "wave", "Schallwelle", 70, "FFFFFF", "", "", "F6D59B", 0, 1},
      {"hit", "nova", "Sternen-Funken", 95, "FFFFFF", "", "", "FFE4B0", 0, 2},
      {"hit", "melt", "Flüssiges Gold", 120, "FFFFFF", "", "", "FFD37D", 0, 3},
      {"hit", "arc", "Blitz-Bogen", 160, "FFFFFF", "", "", "D8F4FF", 0, 4},
      {"finish", "vinyl", "Gold-Vinyl", 0, "FFFFFF", "", "", "E9BA73", 0, 0},
      {"finish", "platinum", "Flüssiges Platin", 60, "FFFFFF", "", "", "C6E6F3", 0, 0},
      {"finish", "ember", "Glut & Bernstein", 80, "FFFFFF", "", "", "FFAD60", 0, 0},
      {"finish", "violet", "Neon-Violett", 100, "FFFFFF", "", "", "CB9AFF", 0, 0},
      {"finish", "diamond", "Diamant-Prisma", 150, "FFFFFF", "", "", "AAEDFF", 0, 0},
  };
  return items;
}

const BackstageItem* BackstageStyles::Find(std::string_view key) {
  // Matches without building a key string per item. For "pad:gold" the length must be 3 + 1 + 4 =
  // 8, with the colon at index 3; the length test goes first so that this index is in range.
  for (const BackstageItem& item : All())
    if (key.size() == item.Group.size() + 1 + item.Id.size() && key.starts_with(item.Group) &&
        key[item.Group.size()] == ':' && key.ends_with(item.Id))
      return &item;
  return nullptr;
}

bool BackstageStyles::Free(std::string_view key) {
  const BackstageItem* item = Find(key);
  // An unknown key counts as not free.
  return item && item->Cost == 0;
}

const BackstageItem* BackstageStyles::Get(std::string_view group, std::string_view id) {
  // Get("pad", "gold") finds its row here; an id that the group lacks falls through to the free
  // row, "studio" for pads.
  if (const BackstageItem* item = Find(std::string(group) + ":" + std::string(id))) return item;
  for (const BackstageItem& item : All())
    if (item.Group == group && item.Cost == 0) return &item;
  return nullptr;
}

Rgba BackstageStyles::Accent(const TikoProfile& profile) {
  // The default finish and note skin are skipped so that they don't hide the next choice: "vinyl"
  // with note skin "ice" gives the accent 9FEAFF, and "vinyl" with "classic" gives the theme's
  // tone.
  if (profile.equippedFinish != "vinyl")
    if (const BackstageItem* finish = Get("finish", profile.equippedFinish)) return finish->Accent;
  if (profile.equippedNoteSkin != "classic")
    if (const BackstageItem* note = Get("note", profile.equippedNoteSkin)) return note->Accent;
  return TikoStageThemes::Find(profile.stageTheme).Tone();
}

}  // namespace tiko

/*
 * Holds fixed name tables and the small lookups over them. Chapter numbers start at 1 and are
 * clamped into the table, while an unknown play kind is reported as -1.
 */
#include "game/shell/TikoGame.h"

#include <algorithm>
#include <cctype>

#include "core/online/LiveLoungeSession.h"
#include "core/session/RhythmSession.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

const std::array<const char*, 6> TikoGame::ChapterTitles = {"Drelmar", "Vessintor", "Quarnelle",
                                                            "Ombrisk", "Tavelune",  "Korrafen"};
// Order matters: PlayStatIndex returns the position here, so "hold_swipe" is 3.
const std::array<const char*, 5> TikoGame::PlayStatKinds = {"tap", "hold", "swipe", "hold_swipe", "slide"};

// Compares byte by byte in upper case, so "Tap" and "TAP" count as the same key.
bool TikoGame::OrdinalIgnoreCase::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

TikoGame::TikoGame() : muted(TikoMenuDesign::Muted), panelColor(TikoMenuDesign::Surface) {}

TikoGame::~TikoGame() = default;

int TikoGame::PlayStatIndex(const std::string& kind) {
  for (std::size_t i = 0; i < PlayStatKinds.size(); ++i) {
    if (kind == PlayStatKinds[i]) return static_cast<int>(i);
  }
  return -1;
}

const char* TikoGame::ChapterTitle(int chapter) {
  int count = static_cast<int>(ChapterTitles.size());
  // Out-of-range chapters take the nearest title: 0 gives "Drelmar" and 9 gives "Korrafen".
  return ChapterTitles[static_cast<std::size_t>(std::clamp(chapter, 1, count) - 1)];
}

int TikoGame::ChapterCount(const Catalog& catalog) {
  // Starting at 1 means an empty catalog still has one chapter; a highest chapter of 8 is cut to
  // 6.
  int highest = 1;
  for (const Song& song : catalog.songs) highest = std::max(highest, song.chapter);
  return std::min(highest, static_cast<int>(ChapterTitles.size()));
}

// Without a profile, effects stay at full.
bool TikoGame::reducedEffects() const { return profile != nullptr && profile->reducedEffects; }

}  // namespace tiko

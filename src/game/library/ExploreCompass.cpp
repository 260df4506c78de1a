// The crown compass of the explore page: the chapter closest to its crown and the song to play
// for it.

#include <algorithm>
#include <cstdint>

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoGraphics.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Only the bytes a to z change. Bytes of multi-byte UTF-8 letters pass through untouched, so the
// text stays valid, but an umlaut in a crown title keeps its case.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Takes the three colour channels from the theme and fixes alpha at 1, so the result is opaque.
engine::Color ToneOf(const StageTheme& theme) {
  Rgba tone = theme.Tone();
  return {tone.r, tone.g, tone.b, 1};
}

}  // namespace

// Walks the whole catalog and counts the chapter's songs and, among them, the mastered ones, where
// a true from Mastered adds one. BestCrownTargetChapter tests for a song count of zero to pass
// over chapters without songs.
TikoGame::ChapterMasteryCount TikoGame::CountChapterMastery(int chapter) const {
  ChapterMasteryCount count;
  for (const Song& song : catalog.songs) {
    if (SongChapter(song) != chapter) continue;
    ++count.songs;
    count.mastered += profile->Mastered(song.id);
  }
  return count;
}

// Picks the chapter's open, unmastered song with the highest chapter best and returns its catalog
// index, or -1 when none qualifies. The best starts at -1 so that a song with a best of 0 can
// still be chosen. The strict comparison keeps the earlier song on a tie: with bests of 40, 70 and
// 70 the second song wins.
int TikoGame::CrownTargetSong(int chapter) {
  int target = -1;
  double best = -1;
  for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
    const Song& song = catalog.songs[i];
    if (SongChapter(song) != chapter || profile->Mastered(song.id) || !SongOpen(song)) continue;
    double chapterBest = profile->ChapterBest(song.id);
    if (chapterBest > best) {
      best = chapterBest;
      target = static_cast<int>(i);
    }
  }
  return target;
}

// Fractions compare exactly by cross products; only a chapter with a target raises the best, so a
// nearly done chapter whose last songs are locked does not hide an open one.
std::int32_t TikoGame::BestCrownTargetChapter(std::int32_t& songOut) {
  // Chapter 1 is the fallback when no chapter has a target. The caller looks up a mastery rule for
  // it either way and tells the two outcomes apart by songOut staying -1.
  std::int32_t chapter = 1;
  songOut = -1;
  ChapterMasteryCount best{0, 1};
  // Needed because a chapter with nothing mastered never beats the starting fraction 0/1; without
  // the flag it could not become the first candidate.
  bool any = false;
  for (int c = 1; c <= ChapterCount(); ++c) {
    ChapterMasteryCount count = CountChapterMastery(c);
    if (!ChapterProgressed(c) || count.songs == 0 || count.mastered >= count.songs) continue;
    // With 7 of 10 against a best of 5 of 8, 7 * 8 = 56 beats 5 * 10 = 50, so the new chapter
    // leads. Equal fractions such as 4/8 against 3/6 give 24 on both sides and keep the earlier
    // chapter. The 64-bit operands keep the products from overflowing.
    bool higher = std::int64_t{count.mastered} * best.songs > std::int64_t{best.mastered} * count.songs;
    if (any && !higher) continue;
    int target = CrownTargetSong(c);
    if (target < 0) continue;
    any = true;
    best = count;
    chapter = c;
    songOut = target;
  }
  return chapter;
}

// Stops at the first song that is neither mastered nor open. CrownCompassDone uses the answer to
// tell a player waiting for the next chapter from one who has finished.
bool TikoGame::CrownsLeftLocked() {
  for (const Song& song : catalog.songs)
    if (!profile->Mastered(song.id) && !SongOpen(song)) return true;
  return false;
}

void TikoGame::BuildExploreCrownCompass(engine::RectTransform& list) {
  std::int32_t song = -1;
  std::int32_t chapter = BestCrownTargetChapter(song);
  const ChapterMasteryRule& rule = TikoChapterMastery::ForChapter(chapter);
  engine::Color tone = ToneOf(rule.BossTheme);
  engine::RectTransform* row = Row(list, "Explore crown compass", 205);
  // The flag and the colour are set before Rebuild so that the rebuilt finish can take them up.
  if (auto* finish = row->Owner().GetComponentInChildren<TikoPanelFinish>()) {
    finish->primary = true;
    finish->SetColor(tone);
    finish->Rebuild();
  }
  // Has to stay ahead of the catalog lookup below: -1 cast to size_t would index far past the end.
  if (song < 0) return CrownCompassDone(*row);
  ChapterMasteryCount count = CountChapterMastery(chapter);
  Copy("KRONEN-KOMPASS · KAPITEL 0" + std::to_string(chapter) + " (" + Upper(rule.CrownTitle) + ")", *row, 21, 0.035f,
       0.76f, 0.93f, 0.18f, true, engine::TextAnchor::MiddleLeft)
      ->SetColor(tone);
  // With 6 of 9 songs mastered the line reads "6 / 9 auf Gold+ · noch 3".
  engine::Text* line =
      Copy(std::to_string(count.mastered) + " / " + std::to_string(count.songs) + " auf Gold+ · noch " +
               std::to_string(std::max(1, count.songs - count.mastered)) + " bis +" + std::to_string(rule.BossRewardV) +
               " V & Bühne „" + rule.BossTheme.Name + "“",
           *row, 20, 0.035f, 0.54f, 0.93f, 0.18f, false, engine::TextAnchor::MiddleLeft);
  line->SetColor(cream);
  line->SetBestFit(true, 16, 20);
  const Song& target = catalog.songs[static_cast<std::size_t>(song)];
  engine::Text* next = Copy("Nächster Kronen-Song: " + target.title, *row, 20, 0.035f, 0.34f, 0.93f, 0.17f, true,
                            engine::TextAnchor::MiddleLeft);
  next->SetColor(gold);
  next->SetBestFit(true, 16, 20);
  // The handler captures the index by value because the local is gone by the time of the tap. The
  // selection is stored and remembered before the song starts.
  engine::Button* play = ActionButton(
      "★ Für Krone spielen ›", *row,
      [this, song] {
        songOrigin = "explore";
        songIndex = song;
        RememberChoice();
        StartCatalogSong(song);
      },
      0.035f, 0.06f, 0.58f, 0.23f, true);
  play->Owner().SetName("Explore crown play");
  engine::Button* open = ActionButton(
      "Kapitel 0" + std::to_string(chapter) + " ›", *row, [this, chapter] { ChapterDetail(chapter); }, 0.645f, 0.06f,
      0.32f, 0.23f, false);
  open->Owner().SetName("Explore crown chapter");
  for (engine::Button* button : {play, open})
    if (auto* caption = button->Owner().GetComponentInChildren<engine::Text>()) caption->SetFontSize(20);
}

// Fills the row the compass has already created and coloured, in place of the progress lines and
// the two buttons.
void TikoGame::CrownCompassDone(engine::RectTransform& row) {
  bool locked = CrownsLeftLocked();
  std::string head = locked ? "★ KRONEN-KOMPASS · NÄCHSTES KAPITEL NOCH GESPERRT"
                            : "★ KRONEN-KOMPASS · ALLE " + std::to_string(ChapterCount()) + " KAPITEL-KRONEN ERRUNGEN";
  std::string body = locked ? "Alle offenen Songs auf Gold+ · öffne das nächste Kapitel für die nächste Krone."
                            : "Du hast alle " + std::to_string(catalog.songs.size()) +
                                  " Songs auf Gold+ gebracht und jede Boss-Bühne freigeschaltet!";
  Copy(head, row, 22, 0.035f, 0.62f, 0.93f, 0.26f, true, engine::TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(body, row, 21, 0.035f, 0.18f, 0.93f, 0.36f, false, engine::TextAnchor::MiddleLeft)->SetColor(cream);
}

}  // namespace tiko

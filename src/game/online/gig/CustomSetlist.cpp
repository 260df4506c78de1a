// The custom setlist builder: three slots filled from the unlocked songs (of one chapter for a
// chapter show), a random trio, three one-tap presets, every change saved in the profile at once,
// and the way on to the gig lobby for the trio.

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include "base/Clock.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::TextAnchor;

constexpr engine::Color kFrameColor{0.035f, 0.052f, 0.062f, 0.98f};
constexpr engine::Color kActiveSlot{0.17f, 0.14f, 0.08f, 0.96f};
constexpr engine::Color kSlotColor{0.075f, 0.105f, 0.12f, 0.88f};
// Start value for the search for the highest preset score; even a score of 0 beats it, so the
// first free candidate is taken over the default.
constexpr std::int32_t kNoBest = -1000000000;

bool Holds(const std::vector<std::int32_t>& list, std::int32_t index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}

// Falls back to the plain genre when genreId is empty. The result can still be empty, and callers
// must not count that as a genre.
std::string GenreOf(const Song& song) { return !song.genreId.empty() ? song.genreId : song.genre; }

}  // namespace

// Returns positions in catalog.songs, in catalog order. A chapter of 0 or less means all chapters;
// locked songs are left out in both cases.
std::vector<std::int32_t> TikoGame::UnlockedChapterSongs(std::int32_t chapter) {
  std::vector<std::int32_t> songs;
  for (std::size_t i = 0; i < catalog.songs.size(); ++i) {
    const Song& song = catalog.songs[i];
    if (SongOpen(song) && (chapter <= 0 || SongChapter(song) == chapter)) songs.push_back(static_cast<std::int32_t>(i));
  }
  return songs;
}

std::vector<std::int32_t> TikoGame::CustomSetlistCandidates(std::int32_t chapter) {
  std::vector<std::int32_t> candidates = UnlockedChapterSongs(chapter);
  // A chapter with fewer than three open songs cannot fill the slots, so the search widens to all
  // chapters.
  if (candidates.size() <= 2) candidates = UnlockedChapterSongs(0);
  const auto count = static_cast<std::int32_t>(catalog.songs.size());
  // As a last resort the first catalog songs fill the gap, even locked ones. With five songs of
  // which only position 1 is open, the list {1} becomes {1, 0, 2}. Fewer than three candidates
  // remain only if the catalog itself has fewer than three songs.
  for (std::int32_t i = 0; i < std::min(count, 3) && candidates.size() < 3; ++i)
    if (!Holds(candidates, i)) candidates.push_back(i);
  return candidates;
}

void TikoGame::OpenCustomSetlistBuilder(std::int32_t chapter) {
  customSetlistChapter = chapter;
  activeSetlistSlot = 0;
  // The slots must be valid before the page is drawn, since the screen reads them but does not
  // repair them.
  EnsureCustomSetlistValid(chapter);
  CustomSetlistScreen();
}

void TikoGame::EnsureCustomSetlistValid(std::int32_t chapter) {
  const std::vector<std::int32_t> candidates = CustomSetlistCandidates(chapter);
  if (candidates.empty()) return;  // an empty catalog: nothing to repair with
  const std::size_t n = candidates.size();
  if (chapter > 0) {
    // The modulo repeats candidates when there are fewer than three: two of them give first,
    // second, first.
    for (std::size_t i = 0; i < 3; ++i) customSetlistSlots[i] = candidates[i % n];
    return;
  }
  // Saved ids are turned back into catalog positions. An id that is gone or locked leaves that
  // slot's earlier value in place, and the loop below then checks it like the others.
  if (profile->customSetlist.size() == 3) {
    for (std::size_t i = 0; i < 3; ++i) {
      std::int32_t index = CatalogIndexOf(profile->customSetlist[i]);
      if (index >= 0 && SongOpen(catalog.songs[static_cast<std::size_t>(index)])) customSetlistSlots[i] = index;
    }
  }
  const auto count = static_cast<std::int32_t>(catalog.songs.size());
  std::vector<std::int32_t> used;
  for (std::int32_t& slot : customSetlistSlots) {
    // The order of the tests matters: the range is checked before the slot is used as an index,
    // because slot values can be out of date.
    bool usable =
        slot >= 0 && slot < count && SongOpen(catalog.songs[static_cast<std::size_t>(slot)]) && !Holds(used, slot);
    if (!usable) {
      // Looks only at slots already settled, so it may take a song a later slot names; that later
      // slot is then the duplicate and gets replaced. With candidates {2, 4, 9}, the slots {4, 4,
      // 2} become {4, 2, 9}.
      auto free = std::find_if(candidates.begin(), candidates.end(), [&](std::int32_t c) { return !Holds(used, c); });
      // Position 0 is used when no candidate is free, which needs a catalog of fewer than three
      // songs; the trio then holds a duplicate.
      slot = free != candidates.end() ? *free : 0;
    }
    used.push_back(slot);
  }
}

// Stores song ids rather than positions, because a position means nothing once the catalog order
// changes. EnsureCustomSetlistValid does the reverse lookup.
void TikoGame::SaveCustomSetlistChoice() {
  profile->customSetlist.clear();
  const auto count = static_cast<std::int32_t>(catalog.songs.size());
  // With no song in the catalog no slot names one: the list is saved empty.
  for (std::int32_t slot : customSetlistSlots)
    if (count > 0)
      profile->customSetlist.push_back(catalog.songs[static_cast<std::size_t>(std::clamp(slot, 0, count - 1))].id);
  SaveSettings();
}

// Builds the whole page anew from the slots, the active slot and the chapter. The buttons change
// those members and call this again, so no widget has to be updated in place.
void TikoGame::CustomSetlistScreen() {
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  const bool show = customSetlistChapter > 0;
  engine::RectTransform* page =
      Shell(show ? "Kapitel-0" + std::to_string(customSetlistChapter) + "-Show" : "Deine 3er-Setlist", "custom-setlist",
            false);
  if (page == nullptr) return;
  Copy("WÄHLE 3 SONGS FÜR DEIN KONZERT-MEDLEY", *page, 22, 0, 0.852f, 1, 0.034f, true, TextAnchor::MiddleCenter)
      ->SetColor(gold);
  engine::RectTransform* frame = FixedPanel("Custom setlist slots", *page, kFrameColor, 0, 0.565f, 1, 0.278f);
  FinishPanel(*frame, true);
  for (int i = 0; i < 3; ++i) CustomSetlistSlot(*frame, i);
  CaptionSize(*ActionButton(
                  "🎲 Zufalls-Trio", *page, [this] { RandomizeCustomSetlist(); }, 0, 0.505f, 0.485f, 0.045f, false),
              20);
  // Switches between all chapters and chapter 1. Nothing is saved here: entering the chapter show
  // fills the slots from its candidates, and going back reads the saved trio again.
  auto toggle = [this] {
    customSetlistChapter = customSetlistChapter < 1 ? 1 : 0;
    EnsureCustomSetlistValid(customSetlistChapter);
    CustomSetlistScreen();
  };
  CaptionSize(*ActionButton(show ? "Alle Kapitel zeigen" : "Kapitel-Show wählen ›", *page, toggle, 0.515f, 0.505f,
                            0.485f, 0.045f, show),
              20);
  engine::RectTransform* list = Scroller(*page, 0.155f, 0.492f);
  BuildCustomSetlistPresetRow(*list);
  // Lists the open songs of the chapter, not the padded candidates, so a song that only served as
  // filler can sit in a slot without having a row here.
  for (std::int32_t index : UnlockedChapterSongs(customSetlistChapter)) CustomSetlistRow(*list, index);
  engine::Button* lobby = ActionButton(
      "Weiter zur Konzert-Lobby (3 Songs)  ›", *page, [this] { OpenCustomSetlistLobby(); }, 0, 0.08f, 1, 0.062f, true);
  lobby->Owner().SetName("Open custom setlist lobby");
  CaptionSize(*lobby, 25);
  ActionButton(
      "Zurück", *page,
      [this] {
        // Goes back to the chapter page only if a chapter show is being built and a chapter was
        // open in the list; otherwise it leads to the modes screen.
        if (customSetlistChapter > 0 && listChapter > 0) return ChapterDetail(listChapter);
        ModesScreen();
      },
      0, 0.015f, 1, 0.05f, false);
}

void TikoGame::CustomSetlistSlot(engine::RectTransform& frame, int i) {
  const bool active = i == activeSetlistSlot;
  // The three slots are stacked from the top at 0.67, 0.35 and 0.03; each is 0.29 high, which
  // leaves a gap of 0.03.
  engine::RectTransform* slot = FixedPanel("Custom slot " + std::to_string(i), frame, active ? kActiveSlot : kSlotColor,
                                           0.025f, 0.67f - 0.32f * static_cast<float>(i), 0.95f, 0.29f);
  if (active) FinishPanel(*slot, true);
  const std::int32_t index = customSetlistSlots[static_cast<std::size_t>(i)];
  // A slot outside the catalog is drawn without cover and with an empty title, so an empty catalog
  // still gives a page.
  const Song* song = index >= 0 && index < static_cast<std::int32_t>(catalog.songs.size())
                         ? &catalog.songs[static_cast<std::size_t>(index)]
                         : nullptr;
  if (song != nullptr) CoverArt(*slot, *song, 0.015f, 0.1f, 0.16f, 0.8f);
  Copy("SONG 0" + std::to_string(i + 1) + (active ? " · WÄHLEN" : ""), *slot, 18, 0.2f, 0.58f, 0.55f, 0.32f, true,
       TextAnchor::MiddleLeft)
      ->SetColor(active ? gold : muted);
  engine::Text* title =
      Copy(song != nullptr ? song->title : "", *slot, 25, 0.2f, 0.12f, 0.56f, 0.46f, true, TextAnchor::MiddleLeft);
  title->SetBestFit(true, 18, 25);
  title->SetColor(cream);
  // The slot number is captured by value because the button is pressed long after this call has
  // returned.
  auto choose = [this, i] {
    activeSetlistSlot = i;
    CustomSetlistScreen();
  };
  CaptionSize(*ActionButton(active ? "● Aktiv" : "Ändern", *slot, choose, 0.77f, 0.16f, 0.205f, 0.68f, active), 18);
}

void TikoGame::CustomSetlistRow(engine::RectTransform& list, std::int32_t index) {
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  engine::RectTransform* row = Row(list, "Setlist pick " + song.id, 135);
  CoverArt(*row, song, 0.025f, 0.12f, 0.18f, 0.76f);
  Copy(song.title, *row, 26, 0.23f, 0.52f, 0.48f, 0.36f, true, TextAnchor::MiddleLeft)->SetBestFit(true, 19, 26);
  // Readiness changes only the label and its colour. A song that still needs its download can be
  // picked; DailyGigStart checks readiness before a run.
  const bool ready = SongReady(song);
  Copy("Kap. 0" + std::to_string(SongChapter(song)) + " · " + (ready ? "Bereit" : "Download nötig"), *row, 19, 0.23f,
       0.14f, 0.48f, 0.3f, false, TextAnchor::MiddleLeft)
      ->SetColor(ready ? gold : muted);
  // A song already in the trio shows its own slot number, any other the slot a tap would fill.
  // With slots {7, 3, 5}, the row of song 3 reads "✓ Song 02".
  auto slot = std::find(customSetlistSlots.begin(), customSetlistSlots.end(), index);
  std::string label = slot != customSetlistSlots.end()
                          ? "✓ Song 0" + std::to_string(slot - customSetlistSlots.begin() + 1)
                          : "In Slot 0" + std::to_string(activeSetlistSlot + 1);
  CaptionSize(*ActionButton(
                  label, *row, [this, index] { PickCustomSetlistSong(index); }, 0.72f, 0.2f, 0.25f, 0.6f, true),
              19);
}

void TikoGame::BuildCustomSetlistPresetRow(engine::RectTransform& list) {
  engine::RectTransform* row = Row(list, "Custom setlist presets", 92);
  Copy("SMARTE SHOW-PRESETS · 1-TAP AUSWAHL", *row, 18, 0.025f, 0.64f, 0.95f, 0.26f, true, TextAnchor::MiddleLeft)
      ->SetColor(gold);
  const std::array<std::array<const char*, 3>, 3> presets{{{"⚡ Wochenziel", "Preset weekly trio", "weekly"},
                                                           {"★ Gold-Jagd", "Preset gold trio", "gold"},
                                                           {"♥ Favoriten", "Preset fav trio", "fav"}}};
  const std::array<float, 3> xs{0.025f, 0.35f, 0.675f};
  for (std::size_t i = 0; i < 3; ++i) {
    // Copied into a string that the button's handler owns, because the handler outlives the
    // presets array.
    std::string kind = presets[i][2];
    engine::Button* button = ActionButton(
        presets[i][0], *row, [this, kind] { ApplyCustomSetlistPreset(kind); }, xs[i], 0.1f, 0.3f, 0.48f, false);
    button->Owner().SetName(presets[i][1]);
    CaptionSize(*button, 19);
  }
}

void TikoGame::PickCustomSetlistSong(std::int32_t index) {
  const auto a = static_cast<std::size_t>(activeSetlistSlot);
  auto held = std::find(customSetlistSlots.begin(), customSetlistSlots.end(), index);
  // A song held by another slot swaps places with the active one, which keeps the trio free of
  // duplicates. With slots {7, 3, 5} and slot 0 active, picking 5 gives {5, 3, 7}. This must run
  // before the active slot is overwritten, or 7 would be lost.
  if (held != customSetlistSlots.end() && static_cast<std::size_t>(held - customSetlistSlots.begin()) != a)
    *held = customSetlistSlots[a];
  customSetlistSlots[a] = index;
  // Moves on to the next slot, from the last back to the first, so three taps in a row fill the
  // whole trio.
  activeSetlistSlot = (activeSetlistSlot + 1) % 3;
  SaveCustomSetlistChoice();
  CustomSetlistScreen();
}

// Adds fixed bonuses to the player's best value for the song, so the bonuses set the rank and the
// best value decides among equals as long as it stays below the bonus steps. An unknown kind
// scores 0 for each song, which leaves the candidates in their order.
std::int32_t TikoGame::PresetScore(const std::string& kind, const Song& song,
                                   const std::set<std::string>& genres) const {
  const auto best = static_cast<std::int32_t>(profile->ChapterBest(song.id));
  const TikoWeeklyProgress& week = profile->weekly;
  if (kind == "weekly") {
    const bool played = std::find(week.songs.begin(), week.songs.end(), song.id) != week.songs.end();
    const std::string genre = GenreOf(song);
    // An unplayed song in a genre not yet counted, with a best of 87, scores 1487; a played one in
    // such a genre scores 487. A song without a genre gets no genre bonus.
    return (played ? 0 : 1000) + (!genre.empty() && !genres.contains(genre) ? 400 : 0) + best;
  }
  if (kind == "gold") return (profile->Mastered(song.id) ? 0 : 1000) + best;
  if (kind == "fav")
    return (profile->Favourite(song.id) ? 1000 : 0) + (profile->StageWished(song.webId) ? 400 : 0) + best;
  return 0;
}

void TikoGame::ApplyCustomSetlistPreset(const std::string& kind) {
  const std::vector<std::int32_t> candidates = CustomSetlistCandidates(customSetlistChapter);
  if (candidates.empty()) return;
  // Must run before the weekly data is read, both for the genre set here and for the played songs
  // in PresetScore.
  profile->EnsureWeekly(profile->TimeSource().UtcNow());
  std::set<std::string> genres(profile->weekly.genres.begin(), profile->weekly.genres.end());
  std::vector<std::int32_t> picks;
  for (std::size_t i = 0; i < 3; ++i) {
    // The default counts only when all candidates are already picked, so a catalog of two songs
    // repeats the first in the third slot.
    std::int32_t chosen = candidates[i % candidates.size()];
    std::int32_t best = kNoBest;
    for (std::int32_t c : candidates) {
      if (Holds(picks, c)) continue;
      std::int32_t score = PresetScore(kind, catalog.songs[static_cast<std::size_t>(c)], genres);
      // The strict comparison lets the earlier candidate win a tie, which makes the result
      // repeatable.
      if (score > best) {
        best = score;
        chosen = c;
      }
    }
    picks.push_back(chosen);
    const std::string genre = GenreOf(catalog.songs[static_cast<std::size_t>(chosen)]);
    // Each pick counts its genre as covered for the next round, so the weekly preset spreads over
    // new genres instead of taking three songs from one.
    if (!genre.empty()) genres.insert(genre);
  }
  std::copy(picks.begin(), picks.end(), customSetlistSlots.begin());
  SaveCustomSetlistChoice();
  // The trio is saved in any case, but the page is redrawn only if the builder is the one on show,
  // so a call from elsewhere does not navigate.
  if (shellPage == "custom-setlist") CustomSetlistScreen();
}

void TikoGame::RandomizeCustomSetlist() {
  std::vector<std::int32_t> songs = UnlockedChapterSongs(customSetlistChapter);
  if (songs.size() < 3) songs = UnlockedChapterSongs(0);
  if (!songs.empty()) {
    // 64-bit unsigned: the tick count's magnitude and the steps of 37 never overflow.
    auto t = static_cast<std::uint64_t>(std::llabs(static_cast<long long>(profile->TimeSource().TickCount())));
    // Swaps each position with one derived from the clock value, which grows by 37 per step. For
    // songs {10, 11, 12, 13} and t = 5 the partners are 1, 2, 3 and 0, giving {10, 12, 13, 11} and
    // the trio 10, 12, 13.
    for (std::size_t idx = 0; idx < songs.size(); ++idx, t += 37) std::swap(songs[idx], songs[t % songs.size()]);
    for (std::size_t i = 0; i < 3; ++i) customSetlistSlots[i] = songs[i % songs.size()];
  }
  SaveCustomSetlistChoice();
  CustomSetlistScreen();
}

void TikoGame::OpenCustomSetlistLobby() {
  EnsureCustomSetlistValid(customSetlistChapter);
  SaveCustomSetlistChoice();
  customGigActive = true;
  customGigChapter = customSetlistChapter;
  lobbySongs.clear();
  // Becomes the day text of the run, which DailyGigStart passes to MedleyPlan and the run record
  // keeps. It is built from the ids in slot order, so the same trio in another order gives another
  // text.
  lobbyDay = "custom";
  for (std::int32_t slot : customSetlistSlots) {
    if (slot < 0 || slot >= static_cast<std::int32_t>(catalog.songs.size())) continue;
    lobbySongs.push_back(catalog.songs[static_cast<std::size_t>(slot)]);
    lobbyDay += "-" + lobbySongs.back().id;
  }
  // Drops a server plan left by an earlier lobby, since DailyGigStart would otherwise take it over
  // for this trio.
  lobbyCompetitionPlan.clear();
  RenderGigLobby();
}

}  // namespace tiko

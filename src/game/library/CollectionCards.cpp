// The collection's pooled song cards, the chapter and genre pickers, and the ways a listed song
// reaches the home page. A card is rebound to other songs as the list moves, so every bind
// rewrites all it shows: nothing of the previous song may survive.

#include <algorithm>
#include <map>

#include "base/Collation.h"
#include "base/NumberFormat.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoCoverLink.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoVirtualCollection.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Makes song cards, fills them for the song the virtual list asks for, and carries a chosen song
// to the main menu. CreateCollectionCard files a row's widgets in pooledCards under the row
// pointer; binding and the press handler look them up there, so a press acts on the song bound
// last. The chapter and genre pickers set one filter field each through ChooseCollectionFilters.
// On selection the cover is photographed before MainMenu replaces the page it belongs to.
constexpr engine::Color kLockedTint{0.5f, 0.54f, 0.57f, 0.94f};
constexpr float kCardHeight = 252;
// The cover starts at 18 and is 176 wide, so it ends at 194; the text begins another 18 further
// on, at 212.
constexpr float kTextLeft = 212;
constexpr float kTextRightGap = 18;

// Takes the three colour parts of the rule's tone and sets the alpha to 1, so the text is opaque.
engine::Color ToneOf(const ChapterMasteryRule& rule) {
  Rgba tone = rule.BossTheme.Tone();
  return {tone.r, tone.g, tone.b, 1};
}

}  // namespace

engine::RectTransform* TikoGame::CreateCollectionCard(engine::RectTransform& list) {
  engine::RectTransform* row = Row(list, "Collection card", kCardHeight);
  CalmLibrarySurface(*row, false);
  // The row pointer is the key for as long as the card lives, while Index changes with each bind.
  CollectionCard& card = pooledCards[row];
  auto* press = row->Owner().AddComponent<engine::Button>();
  press->SetTargetGraphic(row->Owner().GetComponent<engine::Image>());
  // Captures the row and not an index. The card has no song yet at this point, and later it shows
  // different ones, so index and cover are read at the press. The card and its small arrow button
  // share this handler.
  auto select = [this, row] {
    const CollectionCard& shown = pooledCards[row];
    SelectClaritySong(shown.Index, shown.Art);
  };
  press->onClick.Subscribe(select);
  engine::RectTransform* mount = FixedPanel("Cover mount", *row, {0, 0, 0, 0}, 0, 0, 0, 0);
  // The panel is made without extent and placed here: fixed to the left edge, centred in height,
  // with a square of 176 that does not stretch with the row.
  mount->SetAnchors({0, 0.5f}, {0, 0.5f});
  mount->SetPivot({0, 0.5f});
  mount->SetSizeDelta({176, 176});
  mount->SetAnchoredPosition({18, 0});
  // Cover, mount and badge stay out of hit testing, so a press on the picture meets the row's own
  // image.
  mount->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  card.Art = engine::Object::Create("Cover", &mount->Owner())->AddComponent<engine::RawImage>();
  Anchor(card.Art->GetRectTransform(), 0, 0, 1, 1);
  card.Art->raycastTarget = false;
  card.LockBadge = FixedPanel("Card lock badge", *mount, {0.014f, 0.022f, 0.028f, 0.95f}, 0.035f, 0.035f, 0.93f, 0.32f);
  card.LockBadge->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  Copy("Gesperrt", *card.LockBadge, 26, 0.055f, 0.08f, 0.89f, 0.84f, true, engine::TextAnchor::MiddleCenter)
      ->SetColor(gold);
  card.Title = LibraryCopy("", *row, 34, 0, 0, 1, 1, true);
  // The title alone may shrink, from 34 down to 26, to fit long names; LibraryCopy had switched
  // that off.
  card.Title->SetBestFit(true, 26, 34);
  card.Title->Owner().SetName("Song title");
  card.Genre = LibraryCopy("", *row, 26, 0, 0, 1, 1, false);
  card.Genre->SetColor(muted);
  card.Record = LibraryCopy("", *row, 26, 0, 0, 1, 1, false);
  card.Record->Owner().SetName("Song personal record");
  card.Goal = LibraryCopy("", *row, 26, 0, 0, 1, 1, false);
  card.Goal->Owner().SetName("Song next goal");
  // The four texts were made with the full row as their box and get their bands here, from the top
  // down without overlap. In a card 252 high the title's 0.27 comes to about 68. The goal ends at
  // 0.86 to stay clear of the arrow button, which starts at 0.88.
  CollectionCopyInset(*card.Title, 0.695f, 0.965f, 1);
  CollectionCopyInset(*card.Genre, 0.545f, 0.69f, 1);
  CollectionCopyInset(*card.Record, 0.365f, 0.535f, 1);
  CollectionCopyInset(*card.Goal, 0.035f, 0.315f, 0.86f);
  card.Play = ActionButton("›", *row, select, 0.88f, 0.03f, 0.1f, 0.3f, false);
  card.Play->Owner().GetComponentInChildren<engine::Text>()->SetFontSize(52);
  return row;
}

// Mixes fractions and fixed units: height and right edge follow the card, while the left edge
// keeps its distance from the cover. In a row 900 wide a right of 0.86 gives 774, less the gap of
// 18, so the text runs from 212 to 756.
void TikoGame::CollectionCopyInset(engine::Text& text, float bottom, float top, float right) {
  engine::RectTransform& rect = text.GetRectTransform();
  rect.SetAnchors({0, bottom}, {right, top});
  rect.SetOffsetMin({kTextLeft, 0});
  rect.SetOffsetMax({-kTextRightGap, 0});
}

// The index must be a valid position in catalog.songs; FilterCollection supplies such indices.
void TikoGame::BindCollectionCard(engine::RectTransform& row, std::int32_t index) {
  CollectionCard& card = pooledCards[&row];
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  card.Index = index;
  // A flight landing on this cover would land on another song's picture.
  if (coverLink && coverLink->Target() == card.Art) CancelCoverLink();
  // Entries are removed by widget and not by song id, because the card was registered under its
  // previous song. Without this the old id would still lead to a card that now shows something
  // else.
  std::erase_if(songListCovers, [&](const auto& entry) { return entry.second == card.Art; });
  std::erase_if(collectionRows, [&](const auto& entry) { return entry.second == &row; });
  collectionRows.emplace_back(song.id, &row);
  row.Owner().SetName("Collection song " + song.id);
  BindSongArtwork(*card.Art, song);
  songListCovers[song.id] = card.Art;
  const bool open = SongOpen(song);
  // The tint is multiplied with the picture, so white shows the cover unchanged.
  card.Art->SetColor(open ? engine::Color{1, 1, 1, 1} : kLockedTint);
  card.LockBadge->Owner().SetActive(!open);
  card.Title->SetText(song.title);
  card.Genre->SetText((song.genre.empty() ? "OSTRABEL" : song.genre) +
                      (profile->EncoreOpen(song.id) ? " · Encore frei" : ""));
  card.Record->SetText(SongCardRecord(song, open));
  card.Record->SetColor(open ? cream : muted);
  card.Goal->SetText(CollectionGoalCaption(song));
  card.Goal->SetColor(open ? gold : muted);
  card.Play->Owner().SetName("Collection select song " + song.id);
}

// Best accuracy and best medal are gathered separately over three difficulties and may come from
// different ones. Accuracies 91.5, 88 and 0 with medals 2, 3 and 0 give the tag for 3 beside 91,5
// %. The level serves as a flag: it stays -1 when no accuracy is above 0, and then the card says
// that there was no performance.
std::string TikoGame::SongCardRecord(const Song& song, bool open) const {
  if (!open) return "Gesperrt · Noch nicht freigespielt";
  int rank = 0, level = -1;
  double best = 0;
  for (int d = 0; d < 3; ++d) {
    const double accuracy = profile->SongBest(song.id, d);
    if (accuracy > best) best = accuracy, level = d;
    rank = std::max(rank, profile->SongMedal(song.id, d));
  }
  if (level < 0) return "Noch kein Auftritt";
  return ShortRankTag(rank) + " · " + NumberFormat::German().Format(best, "0.0") + " %";
}

// A ladder in which the first step not yet reached wins, so the order of the tests is the order of
// the goals. A loaded song with difficulty 1 open and 2 still closed asks for "Schwer", even if it
// has no medal so far.
std::string TikoGame::CollectionGoalCaption(const Song& song) {
  if (!SongOpen(song)) return "Freischaltung ansehen";
  if (!SongReady(song)) return "Zum Laden auswählen";
  if (!profile->CanPlayFull(song.id)) return "Vollen Song freispielen";
  if (!profile->CanPlay(song.id, 1)) return "Normal freispielen";
  if (!profile->CanPlay(song.id, 2)) return "Schwer freispielen";
  int rank = 0;
  bool played = false;
  for (int d = 0; d < 3; ++d) {
    played = played || profile->SongBest(song.id, d) > 0;
    rank = std::max(rank, profile->SongMedal(song.id, d));
  }
  if (!played) return "Erste Bestmarke setzen";
  // The ranks rise, with 3 for gold and 4 for diamond: rank 2 leads to gold, rank 3 to diamond,
  // and rank 4 leaves just the accuracy to improve.
  if (rank < 3) return "Nächstes Ziel: Gold";
  if (rank < 4) return "Nächstes Ziel: Diamant";
  return "Bestmarke verbessern";
}

void TikoGame::CollectionChapters() {
  // Runs before the rows below read the claimed chapters from the profile.
  EnsureChapterMasterySettled();
  engine::RectTransform* page = Shell("Kapitel wählen", "collection-chapters", false);
  engine::RectTransform* list = Scroller(*page, 0.12f, 0.85f);
  // Returns a handler with its own copy of the chapter number, so the rows made in the loop do not
  // share one. Chapter 0 removes the filter.
  auto choose = [this](int chapter) {
    return [this, chapter] { ChooseCollectionFilters([this, chapter] { collectionChapter = chapter; }); };
  };
  engine::RectTransform* all = Row(*list, "Alle Kapitel", 115);
  all->Owner().AddComponent<engine::Button>()->onClick.Subscribe(choose(0));
  Copy("Alle 6 Kapitel", *all, 30, 0.05f, 0.46f, 0.9f, 0.42f, true, engine::TextAnchor::MiddleLeft)
      ->SetColor(collectionChapter == 0 ? gold : cream);
  Copy(std::to_string(catalog.songs.size()) + " Songs im Karriere-Katalog", *all, 26, 0.05f, 0.08f, 0.9f, 0.32f, false,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  for (const ChapterMasteryRule& rule : TikoChapterMastery::All()) {
    const int ch = rule.Chapter;
    int count = 0, gold_ = 0;
    for (const Song& song : catalog.songs)
      if (SongChapter(song) == ch) ++count, gold_ += profile->Mastered(song.id);
    // A claimed chapter stays complete even if songs without gold are in it. The test for count
    // keeps a chapter without songs from passing as complete, since 0 of 0 would satisfy the
    // comparison.
    const bool complete = profile->ChapterBossClaimed(ch) || (count > 0 && gold_ >= count);
    engine::RectTransform* row = Row(*list, "Collection chapter " + std::to_string(ch), 180);
    CalmLibrarySurface(*row, false);
    row->Owner().AddComponent<engine::Button>()->onClick.Subscribe(choose(ch));
    // The current choice is gold even when the chapter is complete; the chapter's own tone shows
    // on the other complete ones.
    Copy("Kapitel 0" + std::to_string(ch) + " · " + rule.Title, *row, 28, 0.05f, 0.5f, 0.9f, 0.38f, true,
         engine::TextAnchor::MiddleLeft)
        ->SetColor(ch == collectionChapter ? gold
                   : complete              ? ToneOf(rule)
                                           : cream);
    const std::string goal = complete ? rule.CrownTitle + " komplett"
                                      : "Ziel: " + rule.CrownTitle + " (+" + std::to_string(rule.BossRewardV) + " V)";
    Copy(std::to_string(count) + " Songs · " + std::to_string(gold_) + "/" + std::to_string(count) + " Gold+ · " + goal,
         *row, 26, 0.05f, 0.1f, 0.9f, 0.34f, false, engine::TextAnchor::MiddleLeft)
        ->SetColor(complete ? ToneOf(rule) : muted);
  }
  ActionButton(
      "Zurück zur Sammlung", *page, [this] { Collection(); }, 0, 0.025f, 1, 0.065f, true);
}

void TikoGame::CollectionGenres() {
  engine::RectTransform* page = Shell("Dein Musikstil", "collection-genres", false);
  engine::RectTransform* list = Scroller(*page, 0.12f, 0.85f);
  auto choose = [this](const std::string& genre) {
    return [this, genre] { ChooseCollectionFilters([this, genre] { collectionGenre = genre; }); };
  };
  engine::RectTransform* all = Row(*list, "Alle Genres", 110);
  // The empty genre is the value that switches the genre filter off.
  all->Owner().AddComponent<engine::Button>()->onClick.Subscribe(choose(""));
  Copy("Alle Genres", *all, 30, 0.05f, 0.1f, 0.9f, 0.8f, true, engine::TextAnchor::MiddleLeft);
  // Genres that differ only in case share one entry under the form met first.
  std::map<std::string, int, Collation::LessIgnoringCase> counts;
  // "Rock", "rock" and "Pop" become two entries, "Pop" with 1 and "Rock" with 2. The map also
  // keeps the rows in sorted order.
  for (const Song& song : catalog.songs) ++counts[ListedGenre(song)];
  for (const auto& [genre, count] : counts) {
    engine::RectTransform* row = Row(*list, genre, 125);
    CalmLibrarySurface(*row, false);
    // The map ends with this method, so the handler needs its own copy of the name.
    row->Owner().AddComponent<engine::Button>()->onClick.Subscribe(choose(genre));
    Copy(genre, *row, 29, 0.05f, 0.43f, 0.9f, 0.45f, true, engine::TextAnchor::MiddleLeft);
    Copy(std::to_string(count) + " Songs", *row, 26, 0.05f, 0.08f, 0.9f, 0.3f, false, engine::TextAnchor::MiddleLeft)
        ->SetColor(muted);
  }
  ActionButton(
      "Zurück zur Sammlung", *page, [this] { Collection(); }, 0, 0.025f, 1, 0.065f, true);
}

// Starts a song afresh: a waiting launch is cancelled, and the old download message and practice
// range are dropped. Index and mode are set before RememberChoice and MainMenu run.
void TikoGame::SelectSong(std::int32_t index) {
  CaptureSongOrigin();
  CancelPendingLaunch();
  downloadMessage.clear();
  songIndex = index;
  practiceFrom = practiceUntil = -1;
  // Turns arcade mode on if the full song may not be played yet, and leaves the mode alone
  // otherwise. SelectedSong is asked after songIndex has changed and may return null.
  if (const Song* song = SelectedSong(); song != nullptr && !profile->CanPlayFull(song->id)) profile->arcadeMode = true;
  RememberChoice();
  MainMenu();
}

// Old state is cleared before the tests, so a cover that is missing, hidden or unwanted because of
// reduced effects leaves no earlier picture behind. The flag tells CaptureCoverLink, on the way to
// the home page, to keep this snapshot instead of replacing it.
void TikoGame::QueueListCover(engine::RawImage* cover) {
  CancelCoverLink();
  coverSnapshot.reset();
  coverSnapshotSong.reset();
  queuedListCover = false;
  if (reducedEffects() || cover == nullptr || !cover->Owner().ActiveInHierarchy()) return;
  // The next page completes the flight onto its own cover of the song.
  queuedListCover = SnapshotCover(*cover);
}

// A null cover is passed on as well and clears any earlier snapshot. SelectClaritySong skips the
// call in that case and leaves the snapshot as it is.
void TikoGame::SelectListSong(std::int32_t index, engine::RawImage* cover) {
  CaptureSongOrigin();
  QueueListCover(cover);
  SelectSong(index);
}

void TikoGame::SelectClaritySong(std::int32_t index, engine::RawImage* cover) {
  CaptureSongOrigin();
  if (cover != nullptr) QueueListCover(cover);
  // Keeps the mode: the home page shows the song as the player last played it.
  SelectHomeSong(index);
  MainMenu();
}

}  // namespace tiko

// The tour pages: the chapter list with one card per chapter, and the detail page of one chapter
// with its mastery banner, the chapter show and the chapter's songs. Both are rebuilt from the
// catalog and the profile on every open.

#include <algorithm>
#include <numeric>

#include "base/NumberFormat.h"
#include "base/Text.h"
#include "engine/app/App.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoDownloadButton.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {

using engine::RectTransform;

namespace {

// Turns chapter progress from the profile and the mastery rules into captions, colours and bar
// fills, and lays them out as rows in a scroller. A tap on a chapter card leads to ChapterDetail,
// whose bottom button leads back to ChapterScreen. Activating a boss stage writes the profile and
// builds the detail page again, so captions follow stored state instead of being patched. Both
// pages record themselves in listChapter, stop early without a page body or profile, and restore
// the list place after the rows are in. Claimed rewards are read after EnsureChapterMasterySettled
// has run.
constexpr engine::Color BarTrack{0.2f, 0.23f, 0.24f, 1};
constexpr engine::Color LockedCover{0.5f, 0.54f, 0.57f, 0.94f};
constexpr engine::Color LockBadge{0.014f, 0.022f, 0.028f, 0.93f};
constexpr engine::Color LockedFace{0.13f, 0.17f, 0.2f, 0.96f};
// Indexed by medal rank 0 to 4; rank 0 adds nothing to the status text, so no separator is left
// dangling.
constexpr std::array<const char*, 5> MedalSuffixes{"", " · BRONZE", " · SILBER", " · GOLD", " · DIAMANT"};

// Pads with a leading zero independently of the device culture, so chapter 3 reads "03".
std::string TwoDigits(int value) { return NumberFormat::Invariant().Format(value, "00"); }

}  // namespace

// Drops the theme's own alpha and returns an opaque colour, so edges, bars and text stay solid.
engine::Color TikoGame::BossTone(const ChapterMasteryRule& rule) {
  Rgba tone = rule.BossTheme.Tone();
  return {tone.r, tone.g, tone.b, 1};
}

// A claimed boss reward keeps the crown even if the song count grows later. Without a claim, the
// songs > 0 test stops an empty chapter from passing as 0 >= 0.
bool TikoGame::ChapterCrowned(int chapter) const {
  int songs = ChapterSongCount(chapter);
  return profile->ChapterBossClaimed(chapter) || (songs > 0 && ChapterGoldDone(chapter) >= songs);
}

std::string TikoGame::ChapterUnlockRange(int chapter) const {
  // The start values rely on unlock levels from 1 to 100. A highest of 0 after the loop doubles as
  // the sign that no song in the chapter needs a level. Levels 0, 5 and 9 give "Level 5–9",
  // because the 0 is skipped.
  int lowest = 100, highest = 0;
  for (const Song& song : catalog.songs) {
    if (SongChapter(song) != chapter || song.unlockLevel <= 0) continue;
    lowest = std::min(lowest, song.unlockLevel);
    highest = std::max(highest, song.unlockLevel);
  }
  if (highest == 0) return "Deine Startsongs";
  if (lowest == highest) return "Ab Level " + std::to_string(lowest);
  return "Level " + std::to_string(lowest) + "–" + std::to_string(highest);
}

// Returns positions in catalog.songs, not song ids, because the row handlers pass an index on to
// SelectListSong and StartCatalogSong.
std::vector<int> TikoGame::ChapterSongOrder(int chapter) const {
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(catalog.songs.size()); ++i)
    if (SongChapter(catalog.songs[static_cast<std::size_t>(i)]) == chapter) order.push_back(i);
  // Stability keeps catalog order among songs with the same unlock level: levels 7, 3, 7 at
  // indices 4, 5, 6 come out as 5, 4, 6.
  std::ranges::stable_sort(order, [this](int a, int b) {
    return catalog.songs[static_cast<std::size_t>(a)].unlockLevel <
           catalog.songs[static_cast<std::size_t>(b)].unlockLevel;
  });
  return order;
}

// Recolours the row's child named "Surface edge". A row without that child or without a panel
// finish is left as it is, so the name must match the one the row was built with.
void TikoGame::ToneEdge(RectTransform& row, engine::Color tone) {
  engine::Object* edge = row.Owner().Find("Surface edge");
  auto* finish = edge != nullptr ? edge->GetComponent<TikoPanelFinish>() : nullptr;
  if (finish == nullptr) return;
  finish->primary = true;
  finish->SetColor(tone);
  finish->Rebuild();
}

engine::Text* TikoGame::TourCopy(const std::string& text, RectTransform& parent, int size, Box box, bool strong,
                                 engine::Color colour) {
  engine::Text* copy =
      Copy(text, parent, size, box.x, box.y, box.width, box.height, strong, engine::TextAnchor::MiddleLeft);
  copy->SetColor(colour);
  // The text takes no touches itself, so it does not get between the finger and the row's own
  // button.
  copy->raycastTarget = false;
  return copy;
}

// ---- Chapter list ----

void TikoGame::ChapterScreen() {
  CaptureTourParent();
  StopGameplay();
  EnsureChapterMasterySettled();
  RectTransform* body = Shell("Deine Tour", "chapter", false);
  // 0 stands for the chapter list, while ChapterDetail stores 1 or higher. It is set before the
  // early return, so the marker is right even when no page could be filled.
  listChapter = 0;
  if (body == nullptr || profile == nullptr) return;
  std::string header = std::to_string(ChapterCount()) + " KAPITEL · " + std::to_string(catalog.songs.size()) + " SONGS";
  Copy(header, *body, 28, 0, 0.842f, 1, 0.042f, true, engine::TextAnchor::MiddleCenter)->SetColor(gold);
  Copy("Ein Auftritt öffnet den nächsten.", *body, 29, 0, 0.793f, 1, 0.039f, false, engine::TextAnchor::MiddleCenter)
      ->SetColor(muted);
  RectTransform* list = Scroller(*body, 0.1f, 0.76f);
  for (int k = 1; k <= ChapterCount(); ++k) ChapterCard(*list, k);
  ActionButton(
      tourParent == "progress" ? "Zum Fortschritt" : "Zur Songauswahl", *body, [this] { ReturnFromTour(); }, 0, 0.025f,
      1, 0.06f, false)
      ->Owner()
      .SetName("Tour back");
  // Comes after the cards are added, because a list place means little in an empty list. The key
  // "chapter:0" cannot clash with a detail page, whose numbers start at 1.
  RestoreListPlace("chapter:0");
}

void TikoGame::ChapterCard(RectTransform& list, int k) {
  const ChapterMasteryRule& rule = TikoChapterMastery::ForChapter(k);
  // The local gold is a count of songs and hides the member colour of the same name, hence
  // this->gold further down.
  int done = ChapterDone(k), goals = ChapterGoals(k), gold = ChapterGoldDone(k), songs = ChapterSongCount(k);
  bool crown = ChapterCrowned(k);
  engine::Color tone = BossTone(rule);
  RectTransform* row = Row(list, "Kapitel " + std::to_string(k), 285);
  if (crown) ToneEdge(*row, tone);
  // The crown is tested first, so a crowned chapter shows its title even though it is open as
  // well.
  std::string kicker = "KAPITEL 0" + std::to_string(k) +
                       (crown            ? " · ★ " + ToUpperInvariant(rule.CrownTitle)
                        : ChapterOpen(k) ? " · DEINE BÜHNE"
                                         : " · NOCH GESCHLOSSEN");
  TourCopy(kicker, *row, 22, {0.055f, 0.79f, 0.89f, 0.15f}, true, crown ? tone : this->gold);
  TourCopy(ChapterTitle(k), *row, 35, {0.055f, 0.56f, 0.89f, 0.22f}, true, cream);
  // Chapter 1 names its reward song in place of an unlock range. The cast cuts off any fraction of
  // the threshold, so 62.5 would read as 62.
  std::string reward =
      k == 1 ? "Belohnung: Nakvedo"
             : ChapterUnlockRange(k) + " · " + std::to_string(static_cast<int>(ChapterThreshold(k))) + " % pro Song";
  // The cap keeps the count from passing the goal: 6 cleared songs with 4 goals read "4 / 4".
  TourCopy(std::to_string(std::min(done, goals)) + " / " + std::to_string(goals) + " Etappen-Ziele (+" +
               std::to_string(rule.StageRewardV) + " V) · " + reward,
           *row, 22, {0.055f, 0.35f, 0.89f, 0.18f}, false, muted)
      ->Owner()
      .SetName("Chapter goal line");
  std::string crownLine = crown ? "★ Gold-Krone gemeistert: Bühne „" + rule.BossTheme.Name + "“"
                                : "○ " + rule.CrownTitle + ": " + std::to_string(gold) + " / " + std::to_string(songs) +
                                      " Gold+ (+" + std::to_string(rule.BossRewardV) + " V & Bühne „" +
                                      rule.BossTheme.Name + "“)";
  TourCopy(crownLine, *row, 20, {0.055f, 0.18f, 0.89f, 0.16f}, crown, crown ? tone : this->gold)
      ->SetBestFit(true, 16, 20);
  FillBar(*row, "Kapitel-Fortschritt", "Geschafft", BarTrack, 0.055f, 0.09f, 0.89f, 0.035f, ShareOf(done, goals));
  // Finds the fill by the name given to FillBar one step earlier. The result is used without a
  // null check, so the two names must change together.
  if (crown) NamedRect(*row, "Geschafft")->Owner().GetComponent<engine::Image>()->SetColor(tone);
  MakeRowTap(*row, [this, k] { ChapterDetail(k); });
}

// ---- Chapter detail ----

std::string TikoGame::ChapterHint(int k) const {
  // The song counts and the 50 % are written into the texts and do not follow ChapterGoals or
  // ChapterThreshold. A change to those rules needs a matching change here.
  if (k == 1) return "50 % in den drei Startsongs öffnen Nakvedo.";
  if (k == 2) return "Kapitel 01 und " + ChapterUnlockRange(k) + " öffnen deine nächste Bühne.";
  if (k == 3) return "Vier Ziele in Kapitel 02 und " + ChapterUnlockRange(k) + " öffnen Quarnelle.";
  return "Vier Ziele im vorigen Kapitel und " + ChapterUnlockRange(k) + " öffnen deine nächste Konzert-Etappe.";
}

void TikoGame::ChapterDetail(int chapter) {
  // A song's chapter may lie beyond the titled chapters; the page shows the last one then.
  int k = std::clamp(chapter, 1, ChapterCount());
  CaptureTourParent();
  RectTransform* body = Shell(ChapterTitle(k), "chapter", false);
  listChapter = k;
  // The map holds plain pointers to cover images. It is emptied before the early return so that
  // entries from a previous list do not linger, and ChapterSongCover fills it again.
  songListCovers.clear();
  if (body == nullptr || profile == nullptr) return;
  std::string header = "KAPITEL 0" + std::to_string(k) + " · " + std::to_string(ChapterDone(k)) + " / " +
                       std::to_string(ChapterGoals(k)) + " ZIELE";
  Copy(header, *body, 26, 0, 0.84f, 1, 0.042f, true, engine::TextAnchor::MiddleCenter)->SetColor(gold);
  Copy(ChapterHint(k), *body, 27, 0, 0.75f, 1, 0.075f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  RectTransform* list = Scroller(*body, 0.12f, 0.72f);
  BuildChapterMasteryBanner(*list, k);
  ChapterShowRow(*list, k);
  for (int index : ChapterSongOrder(k)) ChapterSongRow(*list, k, index);
  ActionButton(
      "Alle Kapitel", *body, [this] { ChapterScreen(); }, 0, 0.025f, 1, 0.065f, false)
      ->Owner()
      .SetName("All chapters");
  RestoreListPlace("chapter:" + std::to_string(k));
  // Runs last, once the rows have entered their covers in songListCovers.
  CompleteListCover();
}

void TikoGame::ChapterShowRow(RectTransform& list, int k) {
  RectTransform* row = Row(list, "Kapitel-Show " + std::to_string(k), 105);
  // One open song is enough for ChapterOpen, so the show can be available before the previous
  // chapter's goals are met.
  bool open = ChapterOpen(k);
  engine::Button* show = ActionButton(
      "▶ Kapitel-0" + std::to_string(k) + "-Show · 3 Songs im Konzert-Medley  ›", *row,
      [this, k] { OpenCustomSetlistBuilder(k); }, 0.035f, 0.14f, 0.93f, 0.72f, open);
  show->Owner().SetName("Start chapter show " + std::to_string(k));
  show->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(22);
  // The last argument of ActionButton does not lock a button, since the working back buttons pass
  // false there. A closed chapter therefore has to be made untappable here.
  show->SetInteractable(open);
}

std::string TikoGame::ChapterSongStatus(const Song& song, int k, bool open) const {
  double best = profile->ChapterBest(song.id);
  double target = ChapterThreshold(k);
  // Both conditions are needed: a good stored result on a locked song falls through to the texts
  // that say how to open it.
  if (open && best >= target) {
    const NumberFormat& device = NumberFormat::ForCulture(engine::App::Current()->Settings().culture);
    // Only the percentage follows the device culture. With a target of 60, a best of 72.4 and
    // medal 2, an English device shows "GESCHAFFT · 72.4 % · SILBER".
    return "GESCHAFFT · " + device.Format(best, "0.0") + " %" +
           MedalSuffixes[static_cast<std::size_t>(std::clamp(BestMedal(song), 0, 4))];
  }
  if (open) return ChapterSongTarget(k) + (SongReady(song) ? "Bereit" : "Download");
  // Chapter 1 has no previous chapter to name, so it gets its own text before the k - 1 below is
  // reached.
  if (k == 1) return "Gesperrt · Belohnung nach 3 Startzielen";
  return "Gesperrt · Ab Level " + std::to_string(song.unlockLevel) + " & Kapitel " + TwoDigits(k - 1);
}

// Ends with a separator because the caller appends the state word. ChapterSongStatus and
// ChapterQuickStart share it, which keeps their wording the same.
std::string TikoGame::ChapterSongTarget(int k) {
  return "Ziel: " + std::to_string(static_cast<int>(ChapterThreshold(k))) + " % · ";
}

// Takes the highest medal over difficulties 0 to 2, with 0 as the result when none was earned.
int TikoGame::BestMedal(const Song& song) const {
  int medal = 0;
  for (int difficulty = 0; difficulty < 3; ++difficulty)
    medal = std::max(medal, profile->SongMedal(song.id, difficulty));
  return medal;
}

void TikoGame::ChapterSongRow(RectTransform& list, int k, int index) {
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  bool open = SongOpen(song);
  RectTransform* row = Row(list, "Chapter song " + song.id, 220);
  engine::RawImage* cover = ChapterSongCover(*row, song, open);
  engine::Text* title = TourCopy(song.title, *row, 32, {0.3f, 0.58f, 0.49f, 0.29f}, true, cream);
  title->SetBestFit(true, 24, 32);
  // Rank 3 is gold, so gold and diamond songs take the boss tone; below that the colour tells open
  // from locked.
  engine::Color statusColour = BestMedal(song) >= 3 ? BossTone(TikoChapterMastery::ForChapter(k)) : open ? gold : muted;
  engine::Text* status =
      TourCopy(ChapterSongStatus(song, k, open), *row, 23, {0.3f, 0.29f, 0.65f, 0.24f}, false, statusColour);
  status->Owner().SetName("Chapter song status");
  // The bar is measured against the chapter's target and not against 100 %, so it shows how near
  // the song is to counting as a goal.
  FillBar(*row, "Songziel", "Dein Anteil", BarTrack, 0.3f, 0.16f, 0.65f, 0.035f,
          ShareOf(profile->ChapterBest(song.id), ChapterThreshold(k)));
  auto* tap = row->Owner().AddComponent<engine::Button>();
  // Locked songs get this handler too, so SelectListSong is reached for them as well. The cover
  // pointer belongs to this same row.
  tap->onClick.Subscribe([this, index, cover] { SelectListSong(index, cover); });
  row->Owner().AddComponent<TikoMenuMotion>()->reduced = reducedEffects();
  ChapterQuickStart(*row, song, index, open, status, k);
}

engine::RawImage* TikoGame::ChapterSongCover(RectTransform& row, const Song& song, bool open) {
  engine::RawImage* cover = CoverArt(row, song, 0.035f, 0.16f, 0.22f, 0.68f);
  songListCovers[song.id] = cover;
  cover->SetColor(open ? engine::Color::White() : LockedCover);
  if (open) return cover;
  // The badge hangs under the cover, so its fractions are measured against the cover and not
  // against the row.
  RectTransform* badge =
      FixedPanel("Chapter lock badge", cover->GetRectTransform(), LockBadge, 0.06f, 0.06f, 0.88f, 0.28f);
  FinishPanel(*badge, false);
  Glyph("lock", *badge, gold, 0.06f, 0.16f, 0.2f, 0.68f);
  TourCopy("GESPERRT", *badge, 13, {0.3f, 0.12f, 0.66f, 0.76f}, true, gold);
  return cover;
}

void TikoGame::ChapterQuickStart(RectTransform& row, const Song& song, int index, bool open, engine::Text* status,
                                 int k) {
  engine::Button* quick = IconButton(
      "Schnellstart · " + song.title, open ? "play" : "lock", row, [this, index] { StartCatalogSong(index); }, 0.825f,
      0.57f, 0.15f, 0.32f);
  quick->Owner().GetComponent<engine::Image>()->SetColor(open ? gold : LockedFace);
  if (auto* glyph = quick->Owner().GetComponentInChildren<TikoGlyph>(true)) glyph->SetColor(open ? ink : gold);
  TikoDownloadButton* bound = BindDownloadButton(*quick, song, false);
  // Only an open song that is still to be downloaded hands its status text to the download button.
  // The caption set below matches what ChapterSongStatus writes for a ready song short of its
  // target.
  if (bound == nullptr || !open || SongReady(song)) return;
  bound->Availability = status;
  bound->ReadyCaption = ChapterSongTarget(k) + "Bereit";
}

// ---- Mastery banner ----

void TikoGame::BuildChapterMasteryBanner(RectTransform& list, int chapter) {
  int k = std::clamp(chapter, 1, ChapterCount());
  EnsureChapterMasterySettled();
  const ChapterMasteryRule& rule = TikoChapterMastery::ForChapter(k);
  int done = ChapterDone(k), goals = ChapterGoals(k), gold = ChapterGoldDone(k), songs = ChapterSongCount(k);
  bool crown = ChapterCrowned(k);
  // A claimed stage reward keeps the goal marked as met even if done is below goals now.
  bool stageMet = done >= goals || profile->ChapterStageClaimed(k);
  engine::Color tone = crown ? BossTone(rule) : this->gold;
  RectTransform* row = Row(list, "Kapitel-Meisterschaft " + std::to_string(k), 240);
  ToneEdge(*row, tone);
  TourCopy("KAPITEL 0" + std::to_string(k) + " · " + ToUpperInvariant(rule.CrownTitle), *row, 22,
           {0.05f, 0.79f, 0.9f, 0.15f}, true, tone);
  std::string stage = std::string(stageMet ? "✓ " : "○ ") + "Etappen-Ziel (" + std::to_string(done) + "/" +
                      std::to_string(goals) + " Songs ≥ " + std::to_string(static_cast<int>(ChapterThreshold(k))) +
                      " %): +" + std::to_string(rule.StageRewardV) + " V" + (k == 1 ? " & Nakvedo" : "") +
                      (stageMet ? " · erhalten" : "");
  TourCopy(stage, *row, 21, {0.05f, 0.59f, 0.9f, 0.17f}, stageMet, stageMet ? this->gold : cream)
      ->SetBestFit(true, 16, 21);
  std::string crownLine = std::string(crown ? "★ " : "○ ") + "Gold-Krone (" + std::to_string(gold) + "/" +
                          std::to_string(songs) + " Songs auf Gold+): +" + std::to_string(rule.BossRewardV) +
                          " V & Boss-Bühne „" + rule.BossTheme.Name + "“";
  TourCopy(crownLine, *row, 21, {0.05f, 0.39f, 0.9f, 0.17f}, crown, crown ? tone : cream)->SetBestFit(true, 16, 21);
  FillBar(*row, "Crown gold progress track", "Crown gold progress fill", {0.16f, 0.2f, 0.22f, 1}, 0.05f, 0.29f, 0.9f,
          0.04f, ShareOf(gold, songs));
  NamedRect(*row, "Crown gold progress fill")->Owner().GetComponent<engine::Image>()->SetColor(tone);
  if (crown) return BossStageButton(*row, rule, k);
  // An uncrowned chapter with songs lacks at least one gold, so the floor of 1 matters just for a
  // chapter without songs. With 6 songs, 4 on gold read "Noch 2 Songs" and 5 read "Noch 1 Song".
  int missing = std::max(1, songs - gold);
  TourCopy("Noch " + std::to_string(missing) + (missing == 1 ? " Song" : " Songs") + " auf Gold+ für +" +
               std::to_string(rule.BossRewardV) + " V & „" + rule.BossTheme.Name + "“",
           *row, 18, {0.05f, 0.05f, 0.62f, 0.19f}, false, muted)
      ->SetBestFit(true, 14, 18);
  // The handler keeps this pointer until a tap, long after the function has returned, so the rule
  // from ForChapter must outlive the page.
  const StageTheme* theme = &rule.BossTheme;
  engine::Button* preview = ActionButton(
      "👁 3D-Bühne", *row, [this, theme] { PreviewStageTheme(theme); }, 0.69f, 0.05f, 0.26f, 0.19f, false);
  preview->Owner().SetName("Preview chapter boss stage " + rule.BossTheme.Id);
  preview->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(19);
}

void TikoGame::BossStageButton(RectTransform& row, const ChapterMasteryRule& rule, int k) {
  bool active = profile->stageTheme == rule.BossTheme.Id;
  std::string caption = (active ? "✓ Boss-Bühne aktiv: " : "★ Boss-Bühne aktivieren: ") + rule.BossTheme.Name;
  // The handler captures a copy of the id and so does not depend on the rule staying in place.
  std::string id = rule.BossTheme.Id;
  // An active stage loses just the highlighted look; the button still responds, and a tap applies
  // the same theme again.
  engine::Button* button = ActionButton(
      caption, row, [this, id, k] { ActivateBossStage(id, k); }, 0.05f, 0.05f, 0.9f, 0.19f, !active);
  button->Owner().SetName("Activate boss stage " + id);
  button->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(22);
}

// Stores the theme and saves before the page is rebuilt, so the new button reads the theme as
// active. The id refers to the string held by the tapped button's handler; do not read it after
// ChapterDetail, which replaces that page.
void TikoGame::ActivateBossStage(const std::string& id, int k) {
  profile->stageTheme = id;
  profile->equippedStageTheme = id;
  if (stage != nullptr) stage->SetTheme(id);
  SaveSettings();
  ChapterDetail(k);
}

}  // namespace tiko

// The progress page: the level card, four tabs over one scroll list (overview, tour, records,
// season) and the wide two-column layout. It reads the profile and changes nothing itself.

#include <algorithm>

#include "base/Clock.h"
#include "base/NumberFormat.h"
#include "core/progression/Progression.h"
#include "core/progression/WeeklyRules.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {

namespace {

// ProgressScreen rebuilds the page on each visit and each tab press: shell, level card, tabs and
// scroll list first, then the rows of the shown tab, then the placement for the wide layout.
// progressTab is the state that ties these steps together; the tab buttons write it and the
// builders read it through ShownProgressTab. The overview tab picks its song with
// ProgressGoalIndex and builds a goal row that PrepareProgressLayout later finds by its object
// name. The layout step therefore has to run after the list is filled. Positions and sizes are
// shares of the parent, with y growing upwards.
constexpr int HighestLevel = 1000;
// A name's position is its tab number. The branches in ProgressScreen and the result receipt,
// which sets progressTab to 3 to open the season, both depend on this order.
constexpr std::array<const char*, 4> TabNames{"Übersicht", "Tour", "Rekorde", "Season"};

}  // namespace

// Gives the filled part of a bar as 0 to 1: 3 of 4 gives 0.75, 5 of 4 stops at 1, and a negative
// part gives 0.
double TikoGame::ShareOf(double part, double whole) {
  // The negated comparison also catches a NaN whole, which "whole <= 0" would let through to the
  // division.
  if (!(whole > 0)) return 0;
  return std::clamp(part / whole, 0.0, 1.0);
}

// Numbers other than 0, 1 and 3 fall back to 2, so 7 or -1 shows the records. The field keeps its
// odd value; the highlighted tab, the list content and the scroll key agree because they all ask
// here.
int TikoGame::ShownProgressTab() const {
  return progressTab == 0 || progressTab == 1 || progressTab == 3 ? progressTab : 2;
}

// The fill is a child of the track, so its width is a share of the track: fraction 0.4 covers 40 %
// of it at whatever size the track gets. The fraction is not limited here, so callers pass a value
// from 0 to 1, as ShareOf returns.
void TikoGame::FillBar(engine::RectTransform& parent, const std::string& track, const std::string& fill,
                       engine::Color trackColour, float x, float y, float w, float h, double fraction) {
  engine::RectTransform* bar = FixedPanel(track, parent, trackColour, x, y, w, h);
  // The bar is decoration; switching off its raycast target keeps it from catching presses meant
  // for what lies behind it.
  bar->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  engine::RectTransform* filled = FixedPanel(fill, *bar, gold, 0, 0, static_cast<float>(fraction), 1);
  filled->Owner().GetComponent<engine::Image>()->raycastTarget = false;
}

// Shows XP counted from the start of the current level, not the lifetime total. With a level that
// starts at 1000 and a next one at 1500, 1200 XP reads "200 / 500 XP" and fills the bar to 0.4.
// The card is returned so that the wide layout can move it.
engine::RectTransform* TikoGame::BuildLevelCard(engine::RectTransform& body) {
  engine::RectTransform* card = FixedPanel("Level card", body, panelColor, 0, 0.707f, 1, 0.177f);
  CalmLibrarySurface(*card, false);
  card->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  int level = profile->Level();
  bool top = level >= HighestLevel;
  int start = Progression::LevelStart(level);
  // At the highest level the start of a following level is not asked for. The span of 0 is then
  // unused, because the text and the bar below test top before they read it.
  int span = top ? 0 : Progression::LevelStart(level + 1) - start;
  engine::Text* title = LibraryCopy("Level " + std::to_string(level), *card, 48, 0.045f, 0.57f, 0.49f, 0.36f, true);
  title->SetColor(gold);
  std::string experience =
      top ? "Höchstes Level erreicht" : std::to_string(profile->xp - start) + " / " + std::to_string(span) + " XP";
  LibraryCopy(experience, *card, 28, 0.55f, 0.6f, 0.405f, 0.29f, false)->SetColor(muted);
  FillBar(*card, "XP track", "XP progress", TikoMenuDesign::Inset, 0.045f, 0.445f, 0.91f, 0.035f,
          top ? 1.0 : ShareOf(profile->xp - start, span));
  std::string next = top ? "Höchstes Level erreicht" : TikoStageThemes::NextReward(level);
  LibraryCopy("Als Nächstes: " + next, *card, 26, 0.045f, 0.065f, 0.91f, 0.31f, false)->SetColor(cream);
  return card;
}

// Each tab is 0.235 wide and starts 0.255 after the one before, which leaves gaps of 0.02 and ends
// the fourth at exactly 1. The rects are returned in tab order for PrepareProgressLayout to place
// again.
std::vector<engine::RectTransform*> TikoGame::BuildProgressTabs(engine::RectTransform& body) {
  std::vector<engine::RectTransform*> tabs;
  int shown = ShownProgressTab();
  for (int i = 0; i < static_cast<int>(TabNames.size()); ++i) {
    // The press handler copies i, because the loop variable is gone by the time a player presses.
    // It stores the tab first and then rebuilds the page, since the builders read progressTab.
    engine::Button* tab = ActionButton(
        TabNames[static_cast<std::size_t>(i)], body,
        [this, i] {
          progressTab = i;
          ProgressScreen();
        },
        0.255f * static_cast<float>(i), 0.64f, 0.235f, 0.055f, i == shown);
    tab->Owner().SetName("Progress tab " + std::to_string(i));
    tab->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(27);
    tabs.push_back(engine::RectTransform::Of(tab->Owner()));
  }
  return tabs;
}

void TikoGame::ProgressScreen() {
  // Gameplay is stopped before the check below, so it stops even when there is no menu or profile
  // to build a page from.
  StopGameplay();
  // The builders further down use profile without checking it, so this guard covers them too.
  if (menu == nullptr || profile == nullptr) return;
  engine::RectTransform* body = Shell("Dein Fortschritt", "progress", true);
  engine::RectTransform* card = BuildLevelCard(*body);
  std::vector<engine::RectTransform*> tabs = BuildProgressTabs(*body);
  engine::RectTransform* list = Scroller(*body, 0.095f, 0.626f);
  int shown = ShownProgressTab();
  if (shown == 0) BuildClarityProgressOverview(*list);
  if (shown == 1) BuildClarityProgressTour(*list);
  if (shown == 2) BuildClarityProgressRecords(*list);
  if (shown == 3) BuildSeasonTab(*list);
  // This must follow the list builders: it searches the list for the goal row and, when none is
  // there, fills the free place with the career summary.
  PrepareProgressLayout(*body, *card, *list, tabs);
  // The key contains the shown tab, so each tab has a scroll place of its own. It is restored
  // last, when the rows exist and the list area has been placed.
  RestoreListPlace("progress:" + std::to_string(shown));
}

// Prefers the selected song if it is open, otherwise the goal that ChapterGoalIndex names for the
// selection. -1 is returned just for an empty catalog, which callers must check before indexing.
int TikoGame::ProgressGoalIndex() {
  if (songIndex >= 0 && songIndex < static_cast<int>(catalog.songs.size()) &&
      SongOpen(catalog.songs[static_cast<std::size_t>(songIndex)]))
    return songIndex;
  // The empty case has to leave before the clamp, whose upper bound would be -1 and so lie below
  // its lower bound, which std::clamp does not allow.
  if (catalog.songs.empty()) return -1;
  // The selection may lie outside the catalog: with ten songs, 12 becomes 9 and -1 becomes 0.
  int selected = std::clamp(songIndex, 0, static_cast<int>(catalog.songs.size()) - 1);
  // A negative answer from ChapterGoalIndex becomes the first song, so it cannot be mistaken for
  // the empty catalog.
  return std::max(0, ChapterGoalIndex(catalog.songs[static_cast<std::size_t>(selected)]));
}

// The index must be valid for catalog.songs. The row's object name is what PrepareProgressLayout
// searches for, so renaming it would leave the row in the list and put the career summary in its
// place.
void TikoGame::BuildNextGoalRow(engine::RectTransform& list, int index) {
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  engine::RectTransform* row = Row(list, "Next playable goal", 330);
  CalmLibrarySurface(*row, false);
  LibraryCopy("DEIN NÄCHSTER SCHRITT", *row, 26, 0.05f, 0.8f, 0.9f, 0.16f, true)->SetColor(muted);
  engine::RawImage* art = CoverArt(*row, song, 0.05f, 0.29f, 0.2f, 0.45f);
  engine::Text* title = LibraryCopy(song.title, *row, 34, 0.29f, 0.56f, 0.65f, 0.22f, true);
  title->SetBestFit(true, 26, 34);
  LibraryCopy(FocusDetail(song), *row, 26, 0.29f, 0.27f, 0.65f, 0.27f, false)->Owner().SetName("Progress next goal");
  // The handler keeps the index and not the song reference, because a reference into catalog.songs
  // dangles once the vector is refilled. The cover goes along as the image that belongs to the
  // selection.
  engine::Button* go = ActionButton(
      "Weiter zum Song  ›", *row, [this, index, art] { SelectClaritySong(index, art); }, 0.05f, 0.045f, 0.9f, 0.21f,
      true);
  go->Owner().SetName("Progress continue");
  go->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(30);
}

// With an empty catalog the goal row is left out and the list begins with the personal details.
void TikoGame::BuildClarityProgressOverview(engine::RectTransform& list) {
  int goal = ProgressGoalIndex();
  if (goal >= 0) BuildNextGoalRow(list, goal);
  // One reading of the clock serves both the weekly check and the rescue check, so a midnight
  // between two readings cannot make them disagree.
  DateTime now = profile->TimeSource().UtcNow();
  profile->EnsureWeekly(now);
  int days = profile->streakDays;
  engine::RectTransform* row = Row(list, "Progress personal details", 440);
  CalmLibrarySurface(*row, true);
  // The four routes are 0.235 high and placed from the top down at 0.755, 0.51, 0.265 and 0.02,
  // which leaves 0.01 between neighbours. A fifth route would need new heights for the others.
  LibraryRoute(
      *row, "Progress weekly", "Deine Woche  ›",
      std::to_string(WeeklyGoalsReached()) + " / 3 Ziele · bis zu 60 V und 300 XP", [this] { OpenWeekly(); }, 0.755f,
      0.235f, false);
  LibraryRoute(
      *row, "Progress wallet", std::to_string(profile->vBalance) + " V · Dein Konto  ›", WishCaption(),
      [this] { OpenWallet(); }, 0.51f, 0.235f, false);
  // Just the number 1 takes the singular: "1 Tag im Flow", but "0 Tage im Flow".
  LibraryRoute(
      *row, "Progress streak", std::to_string(days) + (days == 1 ? " Tag" : " Tage") + " im Flow  ›",
      profile->CanRescue(now) ? "Deine Serie retten und Tagesbonus ansehen."
                              : "Tages-Serie und nächste Belohnung ansehen.",
      [this] { StreakScreen(); }, 0.265f, 0.235f, false);
  LibraryRoute(
      *row, "Progress studio", "Dein 3D-Studio  ›", "Kacheln, Pads, Licht und dein Bühnen-Stil.",
      [this] { OpenBackstage(); }, 0.02f, 0.235f, false);
}

// The goal count is held to its maximum in the text by std::min and in the bar by ShareOf, so 7 of
// 5 reads "5 / 5" with a full bar. A chapter without goals reads "0 / 0" with an empty bar.
void TikoGame::BuildTourCard(engine::RectTransform& list, const ChapterMasteryRule& rule) {
  int k = rule.Chapter;
  int done = ChapterDone(k), goals = ChapterGoals(k);
  bool open = ChapterOpen(k);
  engine::RectTransform* row = Row(list, "Tour chapter " + std::to_string(k), 260);
  CalmLibrarySurface(*row, false);
  LibraryCopy("0" + std::to_string(k) + " · " + rule.Title, *row, 32, 0.05f, 0.69f, 0.9f, 0.26f, true)
      ->SetBestFit(true, 26, 32);
  std::string state = std::string(open ? "Geöffnet" : "Noch gesperrt") + " · " + std::to_string(std::min(done, goals)) +
                      " / " + std::to_string(goals) + " Ziele · " + std::to_string(ChapterGoldDone(k)) + " / " +
                      std::to_string(ChapterSongCount(k)) + " Gold+";
  LibraryCopy(state, *row, 26, 0.05f, 0.48f, 0.9f, 0.18f, false)->SetColor(muted);
  FillBar(*row, "Chapter progress", "Chapter completed", {0.15f, 0.19f, 0.21f, 1}, 0.05f, 0.39f, 0.9f, 0.025f,
          ShareOf(done, goals));
  engine::Button* details = ActionButton(
      "Kapitel ansehen  ›", *row, [this, k] { ChapterDetail(k); }, 0.05f, 0.055f, 0.56f, 0.28f, false);
  QuietHomeButton(*details, 28);
  details->Owner().SetName("Tour chapter details " + std::to_string(k));
  // A locked chapter can still be opened for a look, so the details button is built before this
  // return and the show button after it.
  if (!open) return;
  engine::Button* show = ActionButton(
      "3er-Show  ›", *row, [this, k] { OpenCustomSetlistBuilder(k); }, 0.65f, 0.055f, 0.3f, 0.28f, false);
  QuietHomeButton(*show, 26);
  show->Owner().SetName("Tour chapter show " + std::to_string(k));
}

void TikoGame::BuildClarityProgressTour(engine::RectTransform& list) {
  for (const ChapterMasteryRule& rule : TikoChapterMastery::All()) BuildTourCard(list, rule);
}

void TikoGame::BuildEarnedRoutes(engine::RectTransform& list) {
  engine::RectTransform* row = Row(list, "Progress earned details", 380);
  CalmLibrarySurface(*row, true);
  LibraryRoute(
      *row, "Progress trophies", "Meilensteine & Trophäen  ›",
      std::to_string(profile->achievements.size()) + " persönliche Meilensteine", [this] { TrophyScreen(); }, 0.755f,
      0.235f, false);
  LibraryRoute(
      *row, "Progress stage design", "Dein Bühnen-Design  ›", "Freigespielte Bühnen ansehen und auswählen.",
      [this] { OpenStageSettings(); }, 0.51f, 0.235f, false);
  LibraryRoute(
      *row, "Progress level rewards", "Alle Level-Belohnungen  ›", "Erreichte und zukünftige Belohnungen.",
      [this] { StageRewardsScreen(); }, 0.265f, 0.235f, false);
  LibraryRoute(
      *row, "Progress mode history", "Alle Modi & letzte Auftritte  ›", "Vollständige Rekorde und Verlauf.",
      [this] { ProgressHistory(); }, 0.02f, 0.235f, false);
}

// The whole row acts as one button. Its index must be valid for catalog.songs and is copied into
// the press handler.
void TikoGame::BuildMasteryRow(engine::RectTransform& list, int index) {
  const Song& song = catalog.songs[static_cast<std::size_t>(index)];
  engine::RectTransform* row = Row(list, "Mastery " + song.id, 205);
  CalmLibrarySurface(*row, false);
  auto* button = row->Owner().AddComponent<engine::Button>();
  button->SetTargetGraphic(row->Owner().GetComponent<engine::Image>());
  // This row has no cover image to hand over, unlike the goal row, hence the null.
  button->onClick.Subscribe([this, index] { SelectClaritySong(index, nullptr); });
  LibraryCopy(song.title, *row, 31, 0.05f, 0.66f, 0.9f, 0.28f, true)->SetBestFit(true, 26, 31);
  // SongCardRecord fills this string while it returns the record line, so the line that shows the
  // context has to stay in a later statement.
  std::string context;
  LibraryCopy(SongCardRecord(song, context), *row, 26, 0.05f, 0.38f, 0.9f, 0.26f, false)->SetColor(cream);
  LibraryCopy(context + " · Details ansehen  ›", *row, 26, 0.05f, 0.08f, 0.9f, 0.26f, false)->SetColor(gold);
}

// The routes come first and do not depend on the catalog, so the tab has content even without
// songs.
void TikoGame::BuildClarityProgressRecords(engine::RectTransform& list) {
  BuildEarnedRoutes(list);
  for (int i = 0; i < static_cast<int>(catalog.songs.size()); ++i) BuildMasteryRow(list, i);
}

// Uses the same box in the left column as the goal row gets in PrepareProgressLayout, which builds
// one or places the other. presentationLeft is used unchecked, so it must be set before this call.
void TikoGame::BuildCareerSummary() {
  progressWish = FixedPanel("Progress career summary", *presentationLeft, {0, 0, 0, 0}, 0.035f, 0.1f, 0.93f, 0.55f);
  progressWish->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  LibraryCopy("Deine Karriere", *progressWish, 32, 0, 0.8f, 1, 0.18f, true);
  LibraryCopy(std::to_string(profile->playedSongs.size()) + " Songs gespielt\n" +
                  std::to_string(profile->achievements.size()) + " Meilensteine",
              *progressWish, 28, 0, 0.45f, 1, 0.33f, false)
      ->SetColor(muted);
  LibraryCopy("Tour, Rekorde und Belohnungen\nzeigen deinen eigenen Fortschritt.", *progressWish, 26, 0, 0.05f, 1,
              0.36f, false)
      ->SetColor(cream);
}

// The columns come first, then the pieces are placed in them, and the reflow runs once after the
// last placement. The level card and the goal row go to one side, the tabs and the list to the
// other.
void TikoGame::PrepareProgressLayout(engine::RectTransform& body, engine::RectTransform& card,
                                     engine::RectTransform& list, const std::vector<engine::RectTransform*>& tabs) {
  PresentationColumns(body, false);
  PresentationPlace(&card, true, 0.035f, 0.7f, 0.93f, 0.25f);
  float n = static_cast<float>(tabs.size());
  // The factor 1.02 spreads the tabs so that the last one ends at 1 for any count. With four, the
  // step is 0.255 and the width 0.235, so the last runs from 0.765 to 1. With no tabs the loop
  // body, and with it the division, is skipped.
  for (std::size_t i = 0; i < tabs.size(); ++i)
    PresentationPlace(tabs[i], false, static_cast<float>(i) * 1.02f / n, 0.925f, 1.02f / n - 0.02f, 0.07f);
  // The scroll area is the list's parent. Placing the list itself would move the content inside
  // the area instead of the area.
  engine::RectTransform* area = engine::RectTransform::Of(*list.Owner().Parent());
  PresentationPlace(area, false, 0, 0.025f, 0.975f, 0.88f);
  // The position bar stands just right of the list area, which ends at 0.975, and shares its
  // bottom and height so that the two line up.
  PresentationPlace(NamedRect(body, "List position"), false, 0.985f, 0.025f, 0.009f, 0.88f);
  // The goal row exists on the overview tab when the catalog has songs. In the other cases the
  // summary takes the same box.
  if (engine::RectTransform* goal = NamedRect(list, "Next playable goal"))
    PresentationPlace(goal, true, 0.035f, 0.1f, 0.93f, 0.55f);
  else
    BuildCareerSummary();
  ReflowPresentation();
}

}  // namespace tiko

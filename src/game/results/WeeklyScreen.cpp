// The weekly goals page: the three song goals of the week with their progress and reward, a
// button that starts a fitting song, and the way back to where the page was opened.

#include <algorithm>

#include "base/Clock.h"
#include "base/Time.h"
#include "base/TimeZone.h"
#include "core/catalog/ExploreShelf.h"
#include "core/progression/WeeklyRules.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoGame.h"
#include "profile/SeasonRules.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::OpenWeekly() {
  // WeeklyScreen does not change this field, so drawing the page again keeps the way back.
  // CloseWeekly and the label of the back button both read it.
  weeklyOrigin = shellPage;
  WeeklyScreen();
}

// An origin other than the three named here leads to the progress page.
void TikoGame::CloseWeekly() {
  if (weeklyOrigin == "result") return ResultScreen();
  if (weeklyOrigin == "explore") return ExploreScreen();
  if (weeklyOrigin == "home") return MainMenu();
  ProgressScreen();
}

// Needs a profile; WeeklyScreen has checked for one before it asks for this text.
std::string TikoGame::WeeklyEndText() const {
  const Clock& clock = profile->TimeSource();
  std::optional<DateTime> monday = TryParseDayKey(profile->weekly.week);
  // A stored week key that parses gives the start of the week, marked as UTC so that the later
  // conversion shifts it to the player's zone. Otherwise the start is worked out from the current
  // time. One hour ahead of UTC, a week that starts on Monday at 00:00 UTC is shown as ending on
  // the next Monday at 01:00.
  DateTime start = monday ? monday->WithKind(DateTimeKind::Utc) : WeeklyRules::Start(clock.UtcNow(), clock.Zone());
  DateTime end = start.AddDays(7).ToLocalTime(clock.Zone());
  return "Bis " + FormatGerman(end, "ddd, d. MMM · HH:mm") + " · neue Ziele jeden Montag";
}

void TikoGame::WeeklyGoalRow(engine::RectTransform& list, int goal) {
  auto g = static_cast<std::size_t>(goal);
  int target = WeeklyRules::Targets[g];
  // Capped for display: 5 counted towards a target of 3 reads "3 / 3". The test for done still
  // holds, because the capped value reaches the target exactly when the count does.
  int shown = std::min(target, profile->weekly.Count(goal));
  bool done = shown >= target;
  engine::RectTransform* row = Row(list, "Weekly goal " + std::to_string(goal), 275);
  LibraryCopy(std::string(WeeklyRules::Titles[g]), *row, 31, 0.05f, 0.78f, 0.78f, 0.17f, true)
      ->SetBestFit(true, 23, 31);
  if (done) Glyph("check", *row, gold, 0.86f, 0.78f, 0.08f, 0.14f);
  LibraryCopy(std::string(WeeklyRules::Hints[g]), *row, 23, 0.05f, 0.55f, 0.9f, 0.19f, false)->SetColor(muted);
  FillBar(*row, "Weekly progress " + std::to_string(goal), "Weekly earned " + std::to_string(goal),
          {0.16f, 0.21f, 0.23f, 1}, 0.05f, 0.43f, 0.9f, 0.023f, ShareOf(shown, target));
  std::string count = std::to_string(shown) + " / " + std::to_string(target) + (done ? " · GESCHAFFT" : "");
  LibraryCopy(count, *row, 23, 0.05f, 0.28f, 0.45f, 0.12f, true)->SetColor(done ? gold : cream);
  engine::Text* reward =
      LibraryCopy("+" + std::to_string(WeeklyRules::Coins[g]) + " V · +" + std::to_string(WeeklyRules::Xp[g]) + " XP",
                  *row, 23, 0.51f, 0.28f, 0.44f, 0.12f, true);
  reward->SetColor(gold);
  reward->SetAlignment(engine::TextAnchor::MiddleRight);
  // A finished goal ends with a note in place of the play button, so no further song is suggested
  // for it.
  if (done) {
    LibraryCopy("Bereits im Ergebnis gutgeschrieben", *row, 22, 0.05f, 0.065f, 0.9f, 0.14f, false)->SetColor(muted);
    return;
  }
  engine::Button* play = ActionButton(
      "Passenden Song spielen  ›", *row, [this, goal] { StartWeeklySuggestion(goal); }, 0.05f, 0.045f, 0.9f, 0.17f,
      false);
  play->Owner().SetName("Weekly play " + std::to_string(goal));
  play->Owner().GetComponentInChildren<engine::Text>(true)->SetFontSize(23);
}

void TikoGame::WeeklyScreen() {
  if (playing || preparing || profile == nullptr) return;
  // Has to come before the page is built, because the end date and the goal rows read
  // profile->weekly directly.
  profile->EnsureWeekly(profile->TimeSource().UtcNow());
  engine::RectTransform* body = Shell("Deine Wochenziele", "weekly", false);
  if (body == nullptr) return;
  // The title is found by its text, which must match the one passed to Shell above. If just one of
  // the two is changed, the title silently keeps its default size.
  for (engine::Text* text : body->Owner().GetComponentsInChildren<engine::Text>(true))
    if (text->GetText() == "Deine Wochenziele") text->SetFontSize(39);
  LibraryCopy("DEINE MUSIK. DEINE WOCHE.", *body, 25, 0, 0.839f, 1, 0.038f, true)->SetColor(gold);
  engine::Text* until = LibraryCopy(WeeklyEndText(), *body, 22, 0, 0.788f, 1, 0.04f, false);
  until->SetColor(muted);
  until->Owner().SetName("Weekly end");
  engine::RectTransform* list = Scroller(*body, 0.135f, 0.774f);
  engine::RectTransform* intro = Row(*list, "Weekly optional explanation", 115);
  LibraryCopy("Freiwillig · ohne Einsatz", *intro, 29, 0.05f, 0.52f, 0.9f, 0.4f, true);
  LibraryCopy("Gewertete Arcade-, Vollsong- & 3er-Setlist-Auftritte · ab 50 %", *intro, 22, 0.05f, 0.1f, 0.9f, 0.4f,
              false)
      ->SetColor(muted);
  // The goal number is also the index into Targets, Titles, Hints, Coins and Xp, so each of them
  // needs an entry for every goal up to GoalCount.
  for (int goal = 0; goal < WeeklyRules::GoalCount; ++goal) WeeklyGoalRow(*list, goal);
  engine::RectTransform* fair = Row(*list, "Weekly fair rewards", 100);
  LibraryCopy("Jedes Wochenziel zahlt einmal aus.\nDeine Rekorde und dein Guthaben bleiben erhalten.", *fair, 22, 0.05f,
              0.05f, 0.9f, 0.9f, false)
      ->SetColor(muted);
  engine::Button* back = ActionButton(
      weeklyOrigin == "result" ? "Zurück zu deinem Ergebnis" : "Zurück", *body, [this] { CloseWeekly(); }, 0, 0.025f, 1,
      0.07f, true);
  back->Owner().SetName("Weekly back");
}

// Starts the first song of the ForYou shelf that can still move the goal. Goal 0 skips songs
// already counted this week and goal 1 skips genres already counted: with genre A counted and
// candidates of genres A, A and B, the third one starts. Higher goals take the first candidate.
void TikoGame::StartWeeklySuggestion(int goal) {
  const TikoWeeklyProgress& week = profile->weekly;
  // Taken by value because Level may be changed below before the candidate is started.
  for (ExploreCandidate candidate : ExploreCandidates(static_cast<std::int32_t>(ExploreShelf::ForYou))) {
    const Song& song = catalog.songs[static_cast<std::size_t>(candidate.Index)];
    bool counted = goal == 0   ? std::ranges::find(week.songs, song.id) != week.songs.end()
                   : goal == 1 ? std::ranges::find(week.genres, song.genreId) != week.genres.end()
                               : false;
    if (counted) continue;
    // From goal 2 on, the song starts at level 0 whatever level the shelf suggested.
    if (goal >= 2) candidate.Level = 0;
    return StartExplore(candidate);
  }
  // Reached when the shelf is empty or its songs have all been counted. The player then chooses
  // from the same shelf, with the progress page set as its origin.
  exploreShelf = static_cast<std::int32_t>(ExploreShelf::ForYou);
  exploreOrigin = "progress";
  ExploreScreen();
}

std::string TikoGame::SeasonResultLine() const {
  // No run, or a run without season points, gives an empty text instead of a line with "+0 SP".
  if (!lastRun || lastRun->seasonPoints <= 0) return "";
  return "Season · +" + std::to_string(lastRun->seasonPoints) + " SP · Stufe " + std::to_string(lastRun->seasonTier) +
         " / " + std::to_string(SeasonRules::Tiers);
}

}  // namespace tiko

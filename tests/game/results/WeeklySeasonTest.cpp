// The weekly goals page and the progress page's season tab on the booted game: where the page
// returns, goal counts, the song suggestions, the season tiers and the week's season tasks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Clock.h"
#include "core/catalog/ExploreShelf.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/results/PageTest.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Writes state straight into the booted game's profile, opens a page, lets a few frames run and
// reads back texts, bar widths and objects. State is set before the page opens, and OpenSeason
// opens the season tab again after a change. Because goal counts and season points are written
// directly, no song has to be played to reach a limit.
class WeeklySeason : public test::PageTest {
 protected:
  // Points are the new total, not an addition, so a test can go up to 3000 and then back to 0 in
  // one boot.
  void OpenSeason(int points) {
    game->profile->Season(game->profile->TimeSource().UtcNow()).points = points;
    game->progressTab = 3;
    game->ProgressScreen();
    Frame(3);
  }
};

TEST_F(WeeklySeason, TheWeeklyPageReturnsWhereItWasOpened) {
  Boot();
  struct Case {
    std::string from, button, back;
  };
  for (const Case& c : std::vector<Case>{{"result", "Zurück zu deinem Ergebnis", "result"},
                                         {"home", "Zurück", "home"},
                                         {"stage-rewards", "Zurück", "progress"}}) {
    game->shellPage = c.from;
    game->OpenWeekly();
    Frame(2);
    EXPECT_EQ(game->shellPage, "weekly");
    EXPECT_EQ(TextOn("Weekly back"), c.button) << c.from;
    EXPECT_EQ(game->weeklyOrigin, c.from);
    if (c.from != "result") {
      game->CloseWeekly();
      EXPECT_EQ(game->shellPage, c.back) << c.from;
    }
  }
}

TEST_F(WeeklySeason, ACountOverItsTargetShowsTheTargetAndAFullBar) {
  Boot();
  game->ProgressScreen();
  game->profile->EnsureWeekly(game->profile->TimeSource().UtcNow());
  // Five songs against a target of three: uncapped, the page would read 5 / 3 and the bar would
  // run to 1.67.
  game->profile->weekly.songs = {"a", "b", "c", "d", "e"};
  game->OpenWeekly();
  Frame(3);
  EXPECT_TRUE(AnyText("3 / 3 · GESCHAFFT"));
  EXPECT_FLOAT_EQ(FillWidth("Weekly earned 0"), 1);
  EXPECT_TRUE(AnyText("0 / 2"));
  EXPECT_NE(Find("Weekly play 1"), nullptr);
  EXPECT_EQ(Find("Weekly play 0"), nullptr);
  Frame(90);
  Screenshot("weekly.png");
}

TEST_F(WeeklySeason, SuggestionsSkipCountedGenresAndPlayTheFlawlessGoalOnEasy) {
  Boot();
  game->profile->EnsureWeekly(game->profile->TimeSource().UtcNow());
  auto candidates = game->ExploreCandidates(static_cast<std::int32_t>(ExploreShelf::ForYou));
  ASSERT_FALSE(candidates.empty());
  game->StartWeeklySuggestion(2);
  EXPECT_EQ(game->songOrigin, "explore");
  EXPECT_EQ(game->songIndex, candidates.front().Index);
  EXPECT_EQ(game->difficulty, 0);
  game->StopGameplay();
  // With the genres of all candidates counted, goal 1 finds no song to suggest and falls back to
  // the explore page.
  for (const auto& candidate : candidates)
    game->profile->weekly.genres.push_back(game->catalog.songs[static_cast<std::size_t>(candidate.Index)].genreId);
  // A started song sets songOrigin to "explore", so a value that stays "progress" proves that none
  // started. The explore origin begins at "home" to make its change visible.
  game->exploreOrigin = "home";
  game->songOrigin = "progress";
  game->StartWeeklySuggestion(1);
  EXPECT_EQ(game->songOrigin, "progress") << "no song started";
  EXPECT_EQ(game->shellPage, "explore");
  EXPECT_EQ(game->exploreOrigin, "progress");
  EXPECT_EQ(game->exploreShelf, static_cast<std::int32_t>(ExploreShelf::ForYou));
}

TEST_F(WeeklySeason, TheWeekEndsSevenDaysAfterItsMondayInLocalTime) {
  Boot({"--time-zone", "Europe/Berlin"});
  game->profile->weekly.week = "2025-01-06";
  // Seven days after 2025-01-06 is 13 January, 00:00 UTC; Berlin is one hour ahead in winter,
  // hence 01:00.
  EXPECT_EQ(game->WeeklyEndText(), "Bis Mo., 13. Jan. · 01:00 · neue Ziele jeden Montag");
}

TEST_F(WeeklySeason, SeasonTiersFollowThePoints) {
  Boot();
  OpenSeason(2999);
  // A tier is 100 points wide: 2999 gives tier 29 with 99 left over, a bar of 0.99, and 1 point
  // missing to tier 30 at 3000.
  EXPECT_TRUE(AnyText("Stufe 29 / 30 · 99 / 100 SP"));
  EXPECT_NEAR(FillWidth("Season tier progress"), 0.99f, 1e-5f);
  EXPECT_EQ(TextOn("Season tier status 30"), "▶ 1 SP fehlen");
  EXPECT_EQ(TextOn("Season tier status 29"), "✓ Erhalten") << "at or below the tier even when not in the list";
  for (const char* room : {"Season room buehne", "Season room dach"})
    EXPECT_NE(Find(room), nullptr) << room << " pictured on its tier";
  Frame(90);
  Screenshot("progress-season.png");
  OpenSeason(3000);
  EXPECT_TRUE(AnyText("Stufe 30 / 30 · Season geschafft"));
  EXPECT_FLOAT_EQ(FillWidth("Season tier progress"), 1);
  EXPECT_EQ(TextOn("Season tier status 30"), "✓ Erhalten");
  OpenSeason(0);
  // The next tier tells the points still missing; the one after it shows its own threshold, 2 ×
  // 100.
  EXPECT_EQ(TextOn("Season tier status 1"), "▶ 100 SP fehlen");
  EXPECT_EQ(TextOn("Season tier status 2"), "○ 200 SP");
}

TEST_F(WeeklySeason, RadioMinutesCountWhole) {
  Boot();
  game->profile->EnsureWeekly(game->profile->TimeSource().UtcNow());
  struct Case {
    double seconds;
    std::string status;
  };
  // 179 s is 2.98 minutes and counts as 2, 180 s completes the third, and 900 s, 15 minutes, stays
  // at the target of 3.
  for (const Case& c : std::vector<Case>{{179, "2 / 3 Min."}, {180, "3 / 3 Min."}, {900, "3 / 3 Min."}}) {
    game->profile->weekly.radioSeconds = c.seconds;
    OpenSeason(0);
    EXPECT_TRUE(AnyText(c.status)) << c.seconds;
  }
  game->profile->weekly.radioPaid = true;
  OpenSeason(0);
  EXPECT_NE(Find("Season week task check 3"), nullptr);
}

TEST_F(WeeklySeason, TheResultLineNamesTheSeasonPointsOfTheRun) {
  Boot();
  EXPECT_EQ(game->SeasonResultLine(), "");
  TikoRun run;
  run.seasonPoints = 35;
  run.seasonTier = 4;
  game->lastRun = run;
  EXPECT_EQ(game->SeasonResultLine(), "Season · +35 SP · Stufe 4 / 30");
  // The tier is still 4 here, so the points alone decide whether there is a line.
  game->lastRun->seasonPoints = 0;
  EXPECT_EQ(game->SeasonResultLine(), "");
}

}  // namespace
}  // namespace tiko

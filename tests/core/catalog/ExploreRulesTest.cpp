/*
 * Checks how Rank turns a list of candidates into a shelf, and how a player's next goal is chosen
 * and titled. Rank drops the candidates that do not belong on the shelf and puts the rest in order
 * of the number Priority returns, highest first. Some tests therefore compare that number
 * directly, and others compare the resulting order of ids. The tests build their inputs locally
 * and share no state.
 */
#include "core/catalog/ExploreRules.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/progression/PlayerGoal.h"

namespace tiko {
namespace {

// Sets Open because a new candidate is closed and Rank skips closed ones, so the ranking tests
// would otherwise get empty lists.
ExploreCandidate Candidate(std::string id) {
  ExploreCandidate c;
  c.Id = std::move(id);
  c.Open = true;
  return c;
}

// Keeps the order of the list, so one comparison checks both which candidates remain and how they
// are sorted.
std::vector<std::string> Ids(const std::vector<ExploreCandidate>& list) {
  std::vector<std::string> ids;
  for (const auto& c : list) ids.push_back(c.Id);
  return ids;
}

TEST(ExploreRules, NewCandidateSuggestsTheArcadeCut) {
  ExploreCandidate c;
  EXPECT_TRUE(c.Arcade);
  EXPECT_FALSE(c.Open);
  EXPECT_EQ(c.Medal, 0);
}

TEST(ExploreRules, FirstOfTwoEqualIdsWinsAndClosedOrNamelessAreSkipped) {
  // The two entries share an id and differ in Chapter, which shows afterwards which one was kept.
  auto first = Candidate("same");
  first.Chapter = 1;
  auto second = Candidate("same");
  second.Chapter = 6;
  auto closed = Candidate("closed");
  closed.Open = false;
  auto nameless = Candidate("");
  auto ranked = ExploreRules::Rank({first, second, closed, nameless}, ExploreShelf::NewToYou, "");
  // Stops the test on a wrong size, since indexing an empty vector is undefined.
  ASSERT_EQ(ranked.size(), 1u);
  EXPECT_EQ(ranked[0].Chapter, 1);
}

// Being ready is worth 10000 and each second costs 1, so 10000 - 200 = 9800 beats 0 - 120 = -120
// although the download is shorter.
TEST(ExploreRules, ShortShelfPrefersReadySongs) {
  auto ready = Candidate("ready");
  ready.Ready = true;
  ready.Seconds = 200;
  auto download = Candidate("download");
  download.Seconds = 120;
  auto full = Candidate("full");
  // Without the arcade cut a candidate is left off this shelf altogether, not just ranked lower.
  full.Arcade = false;
  EXPECT_EQ(ExploreRules::Priority(ready, ExploreShelf::Short, ""), 9800);
  EXPECT_EQ(ExploreRules::Priority(download, ExploreShelf::Short, ""), -120);
  EXPECT_EQ(Ids(ExploreRules::Rank({download, full, ready}, ExploreShelf::Short, "")),
            (std::vector<std::string>{"ready", "download"}));
}

// A matching genre adds 100 (650 to 750), and being a favourite adds 300 to the 350 of a plain
// unplayed candidate. Raising the medal from 2 to 3 takes 200 away (350 to 150).
TEST(ExploreRules, ForYouPriorities) {
  auto favourite = Candidate("fav");
  favourite.Favourite = true;
  favourite.Genre = "soul";
  EXPECT_EQ(ExploreRules::Priority(favourite, ExploreShelf::ForYou, "soul"), 750);
  EXPECT_EQ(ExploreRules::Priority(favourite, ExploreShelf::ForYou, ""), 650);
  auto played = Candidate("played");
  played.Played = true;
  played.Medal = 2;
  played.Accuracy = 80;
  EXPECT_EQ(ExploreRules::Priority(played, ExploreShelf::ForYou, "soul"), 350);
  played.Medal = 3;
  EXPECT_EQ(ExploreRules::Priority(played, ExploreShelf::ForYou, "soul"), 150);
  auto genreless = Candidate("none");
  EXPECT_EQ(ExploreRules::Priority(genreless, ExploreShelf::ForYou, ""), 350);  // empty genres never match
}

TEST(ExploreRules, GoldShelfFilter) {
  auto near = Candidate("near");
  near.Played = true;
  near.Medal = 2;
  near.GoldProgress = 85;
  near.PointsToGold = 10;
  auto gold = near;
  // Each copy changes one condition and gets its own id; with a shared id, Rank would drop it as a
  // duplicate and the filter would go untested.
  gold.Id = "gold";
  gold.Medal = 3;
  auto far = near;
  far.Id = "far";
  // Just under the limit: 85 still qualifies, 84.9 does not.
  far.GoldProgress = 84.9;
  auto reached = near;
  reached.Id = "reached";
  reached.PointsToGold = 0;
  auto unplayed = near;
  unplayed.Id = "unplayed";
  unplayed.Played = false;
  EXPECT_EQ(Ids(ExploreRules::Rank({gold, far, near, reached, unplayed}, ExploreShelf::Gold, "")),
            (std::vector<std::string>{"near"}));
  EXPECT_EQ(ExploreRules::Priority(near, ExploreShelf::Gold, ""), 850);
}

TEST(ExploreRules, TiesByIdAndNotANumberLast) {
  auto b = Candidate("b");
  auto a = Candidate("a");
  // This id sorts before "a", so its last place can come only from the NaN duration. NaN compares
  // false with every number, so a plain comparison could not order it consistently.
  auto broken = Candidate("0-broken");
  broken.Seconds = std::numeric_limits<double>::quiet_NaN();
  auto c = Candidate("c");
  c.Seconds = 10;
  EXPECT_EQ(Ids(ExploreRules::Rank({b, broken, c, a}, ExploreShelf::Short, "")),
            (std::vector<std::string>{"a", "b", "c", "0-broken"}));
}

// Normal gives 0 and Hard gives 1 whatever the second argument is here. The other kinds return
// that argument held within 0 to 2, so 3 becomes 2 and -1 becomes 0.
TEST(ExploreRules, Prerequisite) {
  EXPECT_EQ(ExploreRules::Prerequisite(PlayerGoalKind::Normal, 2), 0);
  EXPECT_EQ(ExploreRules::Prerequisite(PlayerGoalKind::Hard, 0), 1);
  EXPECT_EQ(ExploreRules::Prerequisite(PlayerGoalKind::Gold, 3), 2);
  EXPECT_EQ(ExploreRules::Prerequisite(PlayerGoalKind::Record, -1), 0);
  EXPECT_EQ(ExploreRules::Prerequisite(PlayerGoalKind::FullSong, 1), 1);
}

// The flags come before the two numbers: with the third one false the result is Hard for 100 and 4
// as well as for 0 and 0. With all four true, the numbers decide between Gold, Diamond and Record.
TEST(PlayerGoal, ChooseTheFirstGoalNotReached) {
  EXPECT_EQ(PlayerGoal::Choose(true, true, true, true, 100, 4), PlayerGoalKind::Record);
  EXPECT_EQ(PlayerGoal::Choose(true, true, true, true, 100, 3), PlayerGoalKind::Diamond);
  EXPECT_EQ(PlayerGoal::Choose(true, true, true, true, 0, 0), PlayerGoalKind::Gold);
  EXPECT_EQ(PlayerGoal::Choose(true, true, false, true, 100, 4), PlayerGoalKind::Hard);
  EXPECT_EQ(PlayerGoal::Choose(true, true, false, true, 0, 0), PlayerGoalKind::Hard);
  EXPECT_EQ(PlayerGoal::Choose(true, false, false, false, 0, 0), PlayerGoalKind::Normal);
  EXPECT_EQ(PlayerGoal::Choose(false, true, true, true, 0, 4), PlayerGoalKind::FullSong);
  EXPECT_EQ(PlayerGoal::Choose(true, true, true, false, 0, 4), PlayerGoalKind::FirstRun);
}

TEST(PlayerGoal, TitlesAndSameSong) {
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::FullSong), "Voller Song");
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::Normal), "Stufe Normal");
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::Hard), "Stufe Schwer");
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::FirstRun), "Deine erste Bestmarke");
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::Gold), "Dein nächstes Gold");
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::Diamond), "Dein nächster Diamant");
  EXPECT_EQ(PlayerGoal::Title(PlayerGoalKind::Record), "Dein nächster Rekord");
  // A value outside the enum falls back to the Record title.
  EXPECT_EQ(PlayerGoal::Title(static_cast<PlayerGoalKind>(42)), "Dein nächster Rekord");
  EXPECT_FALSE(PlayerGoal::SameSong(PlayerGoalKind::Record));
  // Ties the enum's numbering to the rule: Record must stay outside 0 to 5, or this loop
  // contradicts the check above.
  for (int k = 0; k <= 5; ++k) EXPECT_TRUE(PlayerGoal::SameSong(static_cast<PlayerGoalKind>(k))) << k;
}

}  // namespace
}  // namespace tiko

/*
 * Checks the score needed for each medal, the medal a score earns, and that a running session
 * reports the same medal as ScoreChase does from its score, maximum and misses.
 */
#include "core/session/ScoreChase.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

TEST(ScoreChaseTest, Thresholds) {
  struct Case {
    int maximum, medal, threshold;
  };
  // Medals 4 to 1 need 99, 95, 85 and 70 percent, rounded up: 95 percent of 11650 is 11067.5, so
  // 11068. Other medal numbers use the 70 percent. A maximum of zero or less gives a threshold at
  // the top of the int range.
  const std::vector<Case> cases = {
      {1000, 4, 990},
      {1000, 3, 950},
      {1000, 2, 850},
      {1000, 1, 700},
      {1000, 0, 700},
      {1000, 9, 700},
      {1001, 4, 991},
      {11650, 3, 11068},
      {std::numeric_limits<int>::max(), 4, 2126008811},
      {0, 2, std::numeric_limits<int>::max()},
      {-5, 4, std::numeric_limits<int>::max()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScoreChase::Threshold(c.maximum, c.medal), c.threshold) << c.maximum << " " << c.medal;
}

TEST(ScoreChaseTest, Medals) {
  struct Case {
    int score, maximum, misses, medal;
  };
  // A single miss bars medal 4, so 995 of 1000 drops to 3.
  const std::vector<Case> cases = {
      {995, 1000, 1, 3}, {995, 1000, 0, 4}, {699, 1000, 0, 0},  {700, 1000, 3, 1},
      {850, 1000, 0, 2}, {990, 1000, 0, 4}, {1200, 1000, 0, 4}, {500, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScoreChase::Medal(c.score, c.maximum, c.misses), c.medal)
        << c.score << " " << c.maximum << " " << c.misses;
}

TEST(ScoreChaseTest, SessionMedalAgrees) {
  RhythmSession session = Session(Taps(20));
  for (int i = 0; i < 20; ++i) {
    if (i != 7) session.Tap(0, 1.0 + i + 0.05 * (i % 3));
    // Moves past the late window, so the skipped note 7 is already a miss when the medals are
    // compared.
    session.Advance(1.5 + i);
    EXPECT_EQ(session.ScoreMedal(), ScoreChase::Medal(session.Score(), session.MaxPossibleScore(), session.Misses()));
  }
}

}  // namespace
}  // namespace tiko

/*
 * Pins the score thresholds, the medals and the artist target at the values where their results
 * change.
 */
#include <limits>

#include <gtest/gtest.h>

#include "profile/RunScoreRules.h"

namespace tiko {
namespace {

TEST(RunScoreRules, ThresholdsAndMedals) {
  EXPECT_EQ(RunScoreRules::Threshold(1000, 4), 990);
  EXPECT_EQ(RunScoreRules::Threshold(1000, 1), 700);
  EXPECT_EQ(RunScoreRules::Threshold(0, 2), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(RunScoreRules::Medal(995, 1000, 1), 3);
  // With 0 as third argument, 995 passes the 990 of medal 4; with 1 it stops at medal 3.
  EXPECT_EQ(RunScoreRules::Medal(995, 1000, 0), 4);
  EXPECT_EQ(RunScoreRules::Medal(699, 1000, 0), 0);
  EXPECT_EQ(RunScoreRules::Medal(5, 0, 0), 0);
}

TEST(RunScoreRules, ArtistTarget) {
  // 10001 * 0.935 = 9350.935 becomes 9351, and a tie does not win.
  EXPECT_EQ(RunScoreRules::ArtistTarget(10001, 2), 9351);
  EXPECT_FALSE(RunScoreRules::ArtistBeaten(9351, 10001, 2));
  EXPECT_TRUE(RunScoreRules::ArtistBeaten(9352, 10001, 2));
  EXPECT_FALSE(RunScoreRules::ArtistBeaten(5, 0, 0));
  EXPECT_DOUBLE_EQ(RunScoreRules::ArtistRatio(-1), 0.88);
  EXPECT_DOUBLE_EQ(RunScoreRules::ArtistRatio(3), 0.935);
}

}  // namespace
}  // namespace tiko

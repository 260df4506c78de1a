/*
 * Checks tap grades, score, multiplier and the highest possible score on short charts: ten notes
 * tapped at times 1.0 to 10.0, and a single hold that is not played.
 */
#include <gtest/gtest.h>

#include "SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

TEST(RhythmSessionScoreTest, TenPerfectPlusTaps) {
  RhythmSession session = Session(Taps(10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(session.Tap(0, 1.0 + i).Grade, Grade::PerfectPlus);
  EXPECT_EQ(session.Score(), 11650);
  EXPECT_EQ(session.Multiplier(), 2);
  EXPECT_EQ(session.MaxPossibleScore(), 11650);
}

TEST(RhythmSessionScoreTest, SingleHoldMaximum) {
  RhythmSession session = Session({Note(0, 1, 1.0, "hold", 1.5)});
  EXPECT_EQ(session.MaxPossibleScore(), 1060);
}

}  // namespace
}  // namespace tiko

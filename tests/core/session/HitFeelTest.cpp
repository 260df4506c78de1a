/*
 * Checks the running average of the last eight settled grades and the flow state drawn from it. A
 * grade adds 1 for PerfectPlus, 0.9 for Perfect, 0.55 for Good and 0 for Miss, and the sum is
 * divided by eight even before eight have arrived. Flow needs both a full ring and a high average.
 */
#include "core/session/HitFeel.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(HitFeelTest, FourPerfectPlusAreHalfAndNotInFlow) {
  HitFeel feel;
  for (int i = 0; i < 4; ++i) feel.Add(Grade::PerfectPlus);
  // 4 x 1 / 8 = 0.5; the empty places count as zero.
  EXPECT_DOUBLE_EQ(feel.Value(), 0.5);
  EXPECT_FALSE(feel.InFlow());
}

TEST(HitFeelTest, EightPerfectAreInFlow) {
  HitFeel feel;
  for (int i = 0; i < 8; ++i) feel.Add(Grade::Perfect);
  EXPECT_DOUBLE_EQ(feel.Value(), 0.9);
  EXPECT_TRUE(feel.InFlow());
}

TEST(HitFeelTest, OnlySettledGradesCount) {
  HitFeel feel;
  feel.Add(Grade::Good);
  for (Grade ignored : {Grade::Started, Grade::Early, Grade::Late, Grade::None}) feel.Add(ignored);
  EXPECT_DOUBLE_EQ(feel.Value(), 0.55 / 8);
}

TEST(HitFeelTest, RingForgetsTheOldestGrade) {
  HitFeel feel;
  feel.Add(Grade::Miss);
  for (int i = 0; i < 7; ++i) feel.Add(Grade::PerfectPlus);
  EXPECT_DOUBLE_EQ(feel.Value(), 7.0 / 8);
  // An average of 0.875 is enough for flow once eight grades are in, while 0.75 below is not.
  EXPECT_TRUE(feel.InFlow());
  feel.Add(Grade::PerfectPlus);  // replaces the miss
  EXPECT_DOUBLE_EQ(feel.Value(), 1.0);
  for (int i = 0; i < 2; ++i) feel.Add(Grade::Miss);
  EXPECT_DOUBLE_EQ(feel.Value(), 0.75);
  EXPECT_FALSE(feel.InFlow());
  feel.Reset();
  EXPECT_EQ(feel.Value(), 0);
  for (int i = 0; i < 7; ++i) feel.Add(Grade::PerfectPlus);
  // The value is 7/8 again, as it was with flow above, but only seven grades have arrived since
  // the reset.
  EXPECT_FALSE(feel.InFlow());  // the count starts again
}

TEST(HitFeelTest, Impact) {
  EXPECT_EQ(HitFeel::Impact(Grade::PerfectPlus), 1.15f);
  EXPECT_EQ(HitFeel::Impact(Grade::Perfect), 0.85f);
  EXPECT_EQ(HitFeel::Impact(Grade::Good), 0.52f);
  EXPECT_EQ(HitFeel::Impact(Grade::Miss), 0.52f);
}

}  // namespace
}  // namespace tiko

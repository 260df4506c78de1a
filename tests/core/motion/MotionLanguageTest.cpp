/*
 * Pins the shared easing curves, the limited time step and the contact bump at sample points,
 * including inputs outside their range.
 */
#include "core/motion/MotionLanguage.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(MotionLanguage, EasingCurvesClampTheirInput) {
  // At the midpoint Settle has covered 1 - 0.5³ = 0.875 of the way, while Blend is symmetric and
  // stands at half.
  EXPECT_FLOAT_EQ(MotionLanguage::Settle(0.5f), 0.875f);
  EXPECT_FLOAT_EQ(MotionLanguage::Blend(0.5f), 0.5f);
  for (float below : {-0.01f, -3.0f}) {
    EXPECT_EQ(MotionLanguage::Settle(below), 0.0f);
    EXPECT_EQ(MotionLanguage::Blend(below), 0.0f);
  }
  for (float above : {1.01f, 7.0f}) {
    EXPECT_EQ(MotionLanguage::Settle(above), 1.0f);
    EXPECT_EQ(MotionLanguage::Blend(above), 1.0f);
  }
}

TEST(MotionLanguage, AdvanceNeverStepsMoreThanAThirtiethNorBackwards) {
  // A frame of 0.2 s is cut to 1/30 s, so a stall does not make the animation jump.
  EXPECT_EQ(MotionLanguage::Advance(1.0f, 0.2f), 1.0f + MotionLanguage::MaxStep);
  EXPECT_FLOAT_EQ(MotionLanguage::Advance(1.0f, 0.2f), 1.0333333f);
  EXPECT_EQ(MotionLanguage::Advance(1.0f, -0.5f), 1.0f);
  EXPECT_FLOAT_EQ(MotionLanguage::Advance(0.5f, 0.016f), 0.516f);
}

TEST(MotionLanguage, ContactIsASmallBumpOverAQuarterSecond) {
  EXPECT_FLOAT_EQ(MotionLanguage::Contact(0.12f), 0.006f);
  EXPECT_EQ(MotionLanguage::Contact(0.25f), 0.0f);
  EXPECT_EQ(MotionLanguage::Contact(-0.01f), 0.0f);
  EXPECT_EQ(MotionLanguage::Contact(0.0f), 0.0f);
}

}  // namespace
}  // namespace tiko

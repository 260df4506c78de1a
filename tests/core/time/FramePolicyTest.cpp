/*
 * Checks the frame rate chosen for a display's refresh rate and the scale at which a screen is
 * rendered. Both come from static functions that share no state, so the tests are tables of inputs
 * and expected results.
 */
#include "core/time/FramePolicy.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/Errors.h"

namespace tiko {
namespace {

// The refresh is divided by the smallest whole number that brings it down to the cap, then
// rounded: 165 / 2 = 82.5 gives 83 under 120, and 165 / 3 gives 55 under 60. Rates outside
// 30..500, and non-finite ones, fall back to 60.
TEST(FramePolicy, TargetDividesTheRefreshIntoTheBand) {
  struct Case {
    double refresh;
    int cap120, cap60;
  };
  for (auto c :
       {Case{30, 30, 30}, Case{59.94, 60, 60}, Case{60, 60, 60}, Case{72, 72, 36}, Case{90, 90, 45}, Case{120, 120, 60},
        Case{120.0001, 120, 60}, Case{144, 72, 48}, Case{165, 83, 55}, Case{240, 120, 60}, Case{500, 100, 56},
        Case{29.9, 60, 60}, Case{501, 60, 60}, Case{std::numeric_limits<double>::quiet_NaN(), 60, 60},
        Case{std::numeric_limits<double>::infinity(), 60, 60}}) {
    EXPECT_EQ(FramePolicy::Target(c.refresh), c.cap120) << c.refresh;
    EXPECT_EQ(FramePolicy::Target(c.refresh, 120), c.cap120) << c.refresh;
    // A cap of 90 behaves like 120: a 120 Hz screen still gets 120, not 60.
    EXPECT_EQ(FramePolicy::Target(c.refresh, 90), c.cap120) << c.refresh;
    EXPECT_EQ(FramePolicy::Target(c.refresh, 60), c.cap60) << c.refresh;
  }
}

TEST(FramePolicy, RenderScaleByQuality) {
  EXPECT_NEAR(FramePolicy::RenderScale(1080, 2400, 0), 0.786, 0.0005);
  EXPECT_NEAR(FramePolicy::RenderScale(1080, 2400, 1), 0.605, 0.0005);
  EXPECT_EQ(FramePolicy::RenderScale(1080, 2400, 2), 1.0);
  EXPECT_EQ(FramePolicy::RenderScale(720, 1280, 0), 1.0);  // never above 1
  // 1440 * 0.5 leaves 720 pixels a side; at level 0 below, 4000 * 0.27 leaves 1080.
  EXPECT_DOUBLE_EQ(FramePolicy::RenderScale(1440, 1440, 1), 0.5);
  EXPECT_NEAR(FramePolicy::RenderScale(4000, 4000, 7), 0.27, 0.00001);  // any other quality: level 0
}

TEST(FramePolicy, RenderScaleRejectsEmptyScreens) {
  EXPECT_THROW(FramePolicy::RenderScale(0, 100, 0), ArgumentOutOfRange);
  EXPECT_THROW(FramePolicy::RenderScale(100, -5, 2), ArgumentOutOfRange);
}

}  // namespace
}  // namespace tiko

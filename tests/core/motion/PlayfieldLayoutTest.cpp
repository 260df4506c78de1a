/*
 * Checks the playfield's width and the mapping from a touch to one of four lanes, with y counted
 * upwards from the bottom of the screen.
 */
#include "core/motion/PlayfieldLayout.h"

#include <gtest/gtest.h>

namespace tiko {
namespace {

TEST(PlayfieldLayout, WidthIsTheSmallerOfWidthAndHeightShares) {
  EXPECT_FLOAT_EQ(PlayfieldLayout::Width(1080, 2400), 0.94f * 1080);
  // The height decides in landscape: 0.6 * 1080 = 648, far less than 0.94 * 2400.
  EXPECT_FLOAT_EQ(PlayfieldLayout::Width(2400, 1080), 648.0f);
}

TEST(PlayfieldLayout, LaneUnderATouch) {
  struct Case {
    const char* name;
    float x, y, width, height;
    int lane;
  };
  // The field is centred, so it starts at 32.4 in portrait and 876 in landscape. Touches slightly
  // outside still count for the outer lane: 20 beyond the right edge does, 23 does not.
  for (auto c : {
           Case{"portrait left edge", 0, 100, 1080, 2400, 0},
           Case{"portrait right edge", 1080, 100, 1080, 2400, 3},
           Case{"portrait second lane", 32.4f + 1015.2f * 0.3f, 1368, 1080, 2400, 1},
           Case{"portrait above the touch area", 540, 1400, 1080, 2400, -1},
           Case{"below the screen", 540, -1, 1080, 2400, -1},
           Case{"landscape left margin", 860, 500, 2400, 1080, 0},
           Case{"landscape outside the margin", 850, 500, 2400, 1080, -1},
           Case{"landscape third lane", 876 + 648 * 0.6f, 10, 2400, 1080, 2},
           Case{"landscape right margin", 876 + 648 + 20, 10, 2400, 1080, 3},
           Case{"landscape beyond the right margin", 876 + 648 + 23, 10, 2400, 1080, -1},
       }) {
    EXPECT_EQ(PlayfieldLayout::Lane(c.x, c.y, c.width, c.height), c.lane) << c.name;
  }
}

}  // namespace
}  // namespace tiko

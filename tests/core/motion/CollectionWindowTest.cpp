/*
 * Checks the arithmetic of a scrolling card list: how many cards to keep, which one comes first
 * and where they lie.
 */
#include "core/motion/CollectionWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace tiko {
namespace {

TEST(CollectionWindow, CapacityCoversTheViewportPlusSpareCards) {
  EXPECT_EQ(CollectionWindow::Capacity(1920), 12);
  EXPECT_EQ(CollectionWindow::Capacity(0), 5);
  EXPECT_EQ(CollectionWindow::Capacity(270), 5);
  EXPECT_EQ(CollectionWindow::Capacity(1e9f), 20);
  EXPECT_EQ(CollectionWindow::Capacity(std::numeric_limits<float>::infinity()), 20);
}

TEST(CollectionWindow, FirstKeepsOneCardAboveTheView) {
  EXPECT_EQ(CollectionWindow::First(0, 100, 12), 0);
  // Cards are 270 apart below a top edge of 32: (2000 - 32) / 270 is 7.3, so card 7 is at the top
  // and 6 is kept above it.
  EXPECT_EQ(CollectionWindow::First(2000, 100, 12), 6);
  EXPECT_EQ(CollectionWindow::First(1e9f, 100, 12), 88);  // never past the last full pool
  EXPECT_EQ(CollectionWindow::First(2000, 5, 12), 0);
  EXPECT_EQ(CollectionWindow::First(-500, 100, 12), 0);
  // Count minus capacity would overflow an int here.
  EXPECT_EQ(CollectionWindow::First(1e9f, 2147483647, -2147483647 - 1), 3703702);
}

TEST(CollectionWindow, TopAndHeight) {
  EXPECT_EQ(CollectionWindow::Top(-3), 32.0f);
  EXPECT_EQ(CollectionWindow::Top(2), 572.0f);
  EXPECT_EQ(CollectionWindow::Height(0, 0), 80.0f);
  EXPECT_EQ(CollectionWindow::Height(3, 100), 32.0f + 810 + 100 + 48);
}

}  // namespace
}  // namespace tiko

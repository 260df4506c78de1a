/*
 * Fits a centred board to the screen and divides it into four equal lanes for touches.
 */
#include "core/motion/PlayfieldLayout.h"

#include <algorithm>
#include <cmath>

namespace tiko {

namespace {
constexpr float kTouchHeight = 0.57f;
constexpr float kSideMargin = 0.035f;
}  // namespace

// A 1080 by 1920 screen gives min(1015.2, 1152) = 1015.2.
float PlayfieldLayout::Width(float width, float height) { return std::min(0.94f * width, 0.6f * height); }

int PlayfieldLayout::Lane(float x, float y, float width, float height) {
  float board = Width(width, height);
  if (!(y >= 0 && y <= kTouchHeight * height)) return -1;
  float left = (width - board) / 2;
  if (!(x >= left - kSideMargin * board && x <= left + (1 + kSideMargin) * board)) return -1;
  // Yields -1 in the left margin and 4 in the right one, hence the clamping below.
  float lane = std::floor((x - left) / board * 4);
  if (!(lane >= 0)) return 0;  // also a degenerate board of width 0
  return lane > 3 ? 3 : static_cast<int>(lane);
}

}  // namespace tiko

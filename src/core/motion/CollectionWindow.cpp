/*
 * Maps a scroll offset to the slice of a long list that a small pool of cards has to show, relying
 * on one fixed stride for every row.
 */
#include "core/motion/CollectionWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tiko {

namespace {
constexpr float kBottom = 48;
}  // namespace

int CollectionWindow::Capacity(float viewport) {
  // A viewport of 1920 gives ceil(7.11) + 4 = 12 cards.
  float rows = std::ceil(std::max(1.0f, viewport) / Stride) + 4;
  // Clamped in floating point so that no viewport, however large, overflows the conversion.
  return static_cast<int>(std::max(4.0f, std::min(20.0f, rows)));
}

int CollectionWindow::First(float offset, int count, int capacity) {
  std::int64_t last = std::max<std::int64_t>(0, std::int64_t{count} - capacity);
  // An offset of 600 gives floor(568 / 270) - 1 = 1; near the end, last keeps the window inside
  // the list.
  double row = std::floor((std::max(0.0f, offset) - Padding) / Stride) - 1;
  double first = std::min(static_cast<double>(last), row);
  return first > 0 ? static_cast<int>(first) : 0;
}

float CollectionWindow::Top(int index) { return Padding + Stride * static_cast<float>(std::max(0, index)); }

float CollectionWindow::Height(int count, float footer) {
  return Padding + Stride * static_cast<float>(std::max(0, count)) + footer + kBottom;
}

}  // namespace tiko

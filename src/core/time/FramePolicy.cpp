/*
 * Derives a frame rate from the display's refresh rate, and a render scale from the screen size
 * and quality.
 */
#include "core/time/FramePolicy.h"

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "base/Numbers.h"

namespace tiko {

int FramePolicy::Target(double refresh) { return Target(refresh, 120); }

int FramePolicy::Target(double refresh, int cap) {
  if (!IsFinite(refresh) || refresh > 500 || refresh < 30) return 60;
  double band = cap > 60 ? 120 : 60;
  // The margins absorb rates such as 59.94 or 120.0001.
  double divisor = std::max(1.0, std::ceil((refresh - 0.5) / band));
  // With the 120 band, 144 Hz is divided by 2 and gives 72; 59.94 rounds up to 60, while 120.0001
  // stays 120.
  return static_cast<int>(std::ceil(refresh / divisor - 0.001));
}

double FramePolicy::RenderScale(int width, int height, int quality) {
  constexpr const char* kOutOfRange = "Specified argument was out of the range of valid values.";
  if (width < 1) throw ArgumentOutOfRange("width", kOutOfRange);
  if (height < 1) throw ArgumentOutOfRange("height", kOutOfRange);
  if (quality == 2) return 1.0;
  double shortSide = quality == 1 ? 720 : 1080;
  double pixelBudget = quality == 1 ? 950000 : 1600000;
  double pixels = static_cast<double>(width) * static_cast<double>(height);
  // The square root turns the pixel ratio into a factor per side: 2400 × 1080 at quality 0 gives
  // about 0.79.
  return std::min(1.0, std::min(shortSide / std::min(width, height), std::sqrt(pixelBudget / pixels)));
}

}  // namespace tiko

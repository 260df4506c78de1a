/*
 * Rebuilds a colour from its luminance in fixed warm proportions, so the input's hue is lost and
 * only alpha passes through.
 */
#include "game/ui/TikoMenuDesign.h"

#include <algorithm>

namespace tiko {

engine::Color TikoMenuDesign::WarmGlass(engine::Color c) {
  float l = Luminance(c);
  return {std::min(1.0f, 1.32f * l + 0.004f), l, 0.7f * l, c.a};
}

// Grey 0.5 gives m = 0.62 and so (0.651, 0.608, 0.527); the 0.92 cap makes pure white slightly
// darker.
engine::Color TikoMenuDesign::WarmCopy(engine::Color c) {
  float m = std::min(0.92f, 1.14f * Luminance(c) + 0.05f);
  return {std::min(1.0f, 1.05f * m), 0.98f * m, 0.85f * m, c.a};
}

}  // namespace tiko

#pragma once
// The menu palette and the two transforms that turn cool tones warm (alpha kept).

#include "engine/math/Color.h"

namespace tiko {

struct TikoMenuDesign {
  static constexpr engine::Color Canvas{0.03f, 0.021f, 0.014f, 0.1f};
  static constexpr engine::Color Surface{0.082f, 0.058f, 0.039f, 0.78f};
  static constexpr engine::Color Inset{0.05f, 0.035f, 0.024f, 0.74f};
  static constexpr engine::Color Ivory{0.98f, 0.95f, 0.88f, 1};
  static constexpr engine::Color Brass{0.91f, 0.73f, 0.45f, 1};
  static constexpr engine::Color Muted{0.86f, 0.8f, 0.7f, 1};
  static constexpr engine::Color Hairline{0.9f, 0.72f, 0.45f, 0.32f};
  static constexpr engine::Color Focal{0.1f, 0.072f, 0.048f, 0.82f};
  static constexpr engine::Color Sheet{0.07f, 0.05f, 0.033f, 0.97f};
  static constexpr engine::Color Card{0.05f, 0.034f, 0.021f, 0.66f};

  static float Luminance(engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }
  // A dark cool panel becomes a dark amber of the same brightness.
  static engine::Color WarmGlass(engine::Color c);
  // A cool grey text becomes a warm light grey, slightly brighter.
  static engine::Color WarmCopy(engine::Color c);
};

}  // namespace tiko

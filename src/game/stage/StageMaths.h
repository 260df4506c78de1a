#pragma once
// Small curves the stage's drawing shares.

#include <algorithm>

#include "engine/math/Color.h"

namespace tiko::stage {

inline float Clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

// 3x² − 2x³ on x clamped to 0..1.
inline float Smooth(float x) {
  x = std::clamp(x, 0.0f, 1.0f);
  return x * x * (3 - 2 * x);
}

// a + (b − a) × t, all four channels, t unclamped.
inline engine::Color Lerp(engine::Color a, engine::Color b, float t) { return a + (b - a) * t; }

}  // namespace tiko::stage

#pragma once
// The reward motions' easing: a spring that overshoots its end and settles on it.

#include <algorithm>

namespace tiko {

class TikoRewardMotion {
 public:
  // u²(2.4u + 1.4) + 1 with u = clamp01(v) − 1: 0 at v = 0, 1 at v ≥ 1, above 1 just before.
  static float Overshoot(float v) {
    float u = std::clamp(v, 0.0f, 1.0f) - 1;
    return u * u * (2.4f * u + 1.4f) + 1;
  }
};

}  // namespace tiko

/*
 * Stateless easing: Advance steps an age that the caller stores, and the curves turn such values
 * into motion.
 */
#include "core/motion/MotionLanguage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/Numbers.h"

namespace tiko {

namespace {
constexpr float kContactSeconds = 0.24f;
constexpr float kContactHeight = 0.006f;
}  // namespace

float MotionLanguage::Settle(float value) {
  float rest = 1.0f - Clamp01(value);
  return 1.0f - rest * rest * rest;
}

float MotionLanguage::Blend(float value) {
  float v = Clamp01(value);
  return v * v * (3.0f - 2.0f * v);
}

float MotionLanguage::Advance(float age, float deltaTime) { return age + Clamp(deltaTime, 0.0f, MaxStep); }

float MotionLanguage::Contact(float seconds) {
  // The negated test also sends NaN to 0. The half sine peaks at 0.006 after 0.12 s.
  if (!(seconds >= 0.0f && seconds <= kContactSeconds)) return 0.0f;
  return std::sin(seconds / kContactSeconds * std::numbers::pi_v<float>) * kContactHeight;
}

}  // namespace tiko

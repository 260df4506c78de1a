#include "core/motion/MotionLanguage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tiko {

namespace {
float Clamp01(float value) { return std::max(0.0f, std::min(1.0f, value)); }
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

float MotionLanguage::Advance(float age, float deltaTime) { return age + std::max(0.0f, std::min(MaxStep, deltaTime)); }

float MotionLanguage::Contact(float seconds) {
  if (!(seconds >= 0.0f && seconds <= kContactSeconds)) return 0.0f;
  return std::sin(seconds / kContactSeconds * std::numbers::pi_v<float>) * kContactHeight;
}

}  // namespace tiko

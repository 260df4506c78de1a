#pragma once
// Timing constants and easing curves shared by all interface motion. Single precision throughout,
// so every widget computes the same frame values.

namespace tiko {

class MotionLanguage {
 public:
  MotionLanguage() = delete;

  static constexpr float Enter = 0.24f;
  static constexpr float Cover = 0.32f;
  static constexpr float Caption = 0.24f;
  static constexpr float Press = 0.045f;
  static constexpr float Release = 0.095f;
  static constexpr float Confirmation = 0.4f;
  // Longest step a motion age may take in one frame (1/30 s), so a stalled frame skips nothing.
  static constexpr float MaxStep = 0.033333335f;

  // Cubic ease-out on the value clamped to 0..1.
  static float Settle(float value);
  // Smoothstep on the value clamped to 0..1.
  static float Blend(float value);
  // The next motion age: deltaTime clamped to 0..MaxStep.
  static float Advance(float age, float deltaTime);
  // A small press bump added to a scale of 1 over the first 0.24 s.
  static float Contact(float seconds);
};

}  // namespace tiko

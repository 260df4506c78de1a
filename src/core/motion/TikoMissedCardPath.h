#pragma once
// The exit path of a missed card: from where it was missed, decelerating evenly to rest behind the
// deck front, then breaking. An immutable value.

namespace tiko {

class TikoMissedCardPath {
 public:
  static constexpr float BreakSeconds = 1.65f;
  static constexpr float Clearance = 0.075f;
  static constexpr float ShellBlendSeconds = 0.18f;
  // Deck front −1.72, less the clearance, less half the card depth.
  static constexpr float ExitZ = -3.305f;

  TikoMissedCardPath(float startZ, float speed);

  float StartZ() const { return startZ_; }
  float EndZ() const { return endZ_; }
  float ExitSeconds() const { return exitSeconds_; }
  float Z(float age) const;
  bool Cleared(float age) const { return Z(age) + 1.51f <= -1.7949f; }
  float BreakProgress(float age) const;
  float Opacity(float age) const;
  float Duration() const { return exitSeconds_ + BreakSeconds; }
  // A pending card's depth in a run that stops at the first miss: straight down to −1.35, then
  // easing towards ExitZ without reaching it.
  static float DepartingZ(float raw);

 private:
  float startZ_, endZ_, exitSeconds_;
};

}  // namespace tiko

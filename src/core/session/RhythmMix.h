#pragma once
// Ducks the backing after a miss and opens it again over a short recovery, brighter while the
// player is in flow or right after an accent.

#include <limits>

namespace tiko {

class RhythmMix {
 public:
  static constexpr double MissSeconds = 0.25;      // how long a miss keeps the music ducked
  static constexpr double RecoverySeconds = 0.18;  // how long the music takes to open again
  static constexpr double AccentSeconds = 0.12;

  bool InFlow = false;

  void Reset() noexcept;
  void Accent(double now) noexcept { accentUntil_ = now + AccentSeconds; }
  void Miss(double now) noexcept { missUntil_ = now + MissSeconds; }
  float BackingGain(double now) const noexcept;
  // Low-pass cutoff of the backing in Hz, 3500 while ducked up to 22 000 when open.
  float Cutoff(double now) const noexcept;
  float Gain(double now) const noexcept;

 private:
  // How far the music has opened since the last miss, 0 to 1.
  double Recovery(double now) const noexcept;

  double missUntil_ = -std::numeric_limits<double>::infinity();
  double accentUntil_ = -std::numeric_limits<double>::infinity();
};

}  // namespace tiko

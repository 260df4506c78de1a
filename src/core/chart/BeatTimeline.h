#pragma once
// Fractional beat positions for the stage's beat pulses.

#include <optional>
#include <vector>

namespace tiko {

class BeatTimeline {
 public:
  // Fractional beat index of `time` in the ascending beat grid; extrapolates linearly from the
  // first or last interval outside the grid; 0 without at least two beats.
  static double Position(const std::vector<double>& beats, double time) noexcept;
  static double Position(const std::optional<std::vector<double>>& beats, double time) noexcept {
    return beats ? Position(*beats, time) : 0.0;
  }
};

}  // namespace tiko

#pragma once
// Score medals measured against the flawless score of a chart: the HUD's targets and the medal a
// finished run is credited with. Medal 4 is the highest.

namespace tiko {

class ScoreChase {
 public:
  // The score a medal needs: 99, 95, 85 or 70 percent of the maximum, rounded up; the largest int
  // (out of reach) when the chart has no maximum.
  static int Threshold(int maximum, int medal) noexcept;
  // The highest medal the score reaches, 0 to 4; the top medal only without misses.
  static int Medal(int score, int maximum, int misses) noexcept;
};

}  // namespace tiko

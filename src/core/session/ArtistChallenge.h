#pragma once
// The artist's reference result on a chart: a share of the flawless score by difficulty, and the
// score curve of a flawless play for the chase against the artist. Level is the difficulty index
// 0 to 3 (easy to extreme).

#include "core/chart/ChartData.h"
#include "core/session/ArtistTempo.h"

namespace tiko {

class ArtistChallenge {
 public:
  static double Ratio(int level) noexcept;
  // The artist's score: Ratio of the maximum, rounded up; 0 without a maximum.
  static int Target(int maximum, int level) noexcept;
  // Strictly above the artist's score.
  static bool Beaten(int score, int maximum, int level) noexcept;
  // The flawless play of the chart with its score after every event time. Raises the session's
  // errors for a chart it refuses, and InvalidOperation when the curve misses the chart maximum.
  static ArtistTempo Tempo(const ChartData& chart);
};

}  // namespace tiko

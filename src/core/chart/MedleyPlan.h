#pragma once
// The daily gig's medley: a hook of about 35 seconds from each of three songs' full charts, laid
// end to end with short crossfades, as one combined chart for the judging session, with the
// segment and volume at each medley time.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/chart/ChartData.h"

namespace tiko {

class MedleyPlan {
 public:
  static constexpr int Version = 2;
  static constexpr double HookSeconds = 35.0;
  static constexpr double TransitionSeconds = 1.2;
  // Notes are taken from this long after a hook's start ...
  static constexpr double OpeningRoom = 1.25;
  // ... and must end this long before its end.
  static constexpr double ClosingRoom = 0.8;

  // Builds the plan from exactly three charts for a UTC day key and a difficulty key; fails with
  // an argument error when a chart has no usable hook.
  MedleyPlan(const std::vector<ChartData>& sources, std::string_view day, std::string_view difficulty);

  // The segment's volume at a medley time, in 0..1 (an equal-power fade).
  double Gain(int segment, double time) const;
  // The segment playing at a medley time; during a crossfade the later one.
  int SegmentAt(double time) const;
  // Index of the day's first song among count songs.
  static int DailyRotation(std::string_view day, int count);

  // The combined chart the judging session runs on.
  const ChartData& Chart() const noexcept { return chart_; }
  // Per segment: where the hook starts in the song's recording.
  const std::array<double, 3>& SourceStarts() const noexcept { return sourceStarts_; }
  // Per segment: medley time at which the segment begins, its length and its end.
  const std::array<double, 3>& Starts() const noexcept { return starts_; }
  const std::array<double, 3>& Durations() const noexcept { return durations_; }
  const std::array<double, 3>& Ends() const noexcept { return ends_; }
  // Per segment: fade lengths at its start and its end.
  const std::array<double, 3>& FadeIns() const noexcept { return fadeIns_; }
  const std::array<double, 3>& FadeOuts() const noexcept { return fadeOuts_; }

 private:
  ChartData chart_;
  std::array<double, 3> sourceStarts_{}, starts_{}, durations_{}, ends_{}, fadeIns_{}, fadeOuts_{};
};

}  // namespace tiko

#pragma once
// Re-chooses the lane of every note that is not part of a chord so that the two thumbs share the
// work: notes alternate between thumbs while the music is dense, a thumb alternates between its
// two lanes, kicks drift outwards and vocals and percussion inwards, long repeating four-note
// patterns are broken up, and no note lands on a thumb that is still busy. Swipe and hold-swipe
// directions are turned to fit the new lane. When the result fails the chart audit every note
// gets its lane and direction back, so an acceptable chart never becomes unacceptable.

#include <array>
#include <cstddef>
#include <vector>

#include "core/chart/ChartData.h"

namespace tiko {

class ChartFlowRefiner {
 public:
  // Re-lanes the chart's notes in place and returns the same chart. Charts that the judging
  // session would refuse for their lanes or times come back untouched, so the session reports the
  // proper error.
  static ChartData& Refine(ChartData& chart);

 private:
  class Pass;

  // Whether the notes from `startIdx` that begin before `holdEndOccupy` can all be played by the
  // other hand; changes neither the notes nor the caller's state.
  static bool CanPlaceRangeOnOtherHand(const std::vector<NoteData>& notes, std::size_t startIdx, double holdEndOccupy,
                                       int otherHand, const std::array<double, 4>& lastLaneState, double freeOtherState,
                                       double gap);
};

}  // namespace tiko

#pragma once
// A practice slice cut out of a chart: the notes inside it and the stretch of audio that carries
// them (a little lead-in before the first note, and on until every hold of the slice has ended).

#include <vector>

#include "core/chart/ChartData.h"

namespace tiko {

class PracticeWindow {
 public:
  // The slice [start, end) of song time, clamped into the chart; a slice outside the chart is empty.
  PracticeWindow(const ChartData& chart, double start, double end);

  double AudioStart() const noexcept { return audioStart_; }
  double AudioEnd() const noexcept { return audioEnd_; }
  double NoteStart() const noexcept { return noteStart_; }
  double NoteEnd() const noexcept { return noteEnd_; }
  // The chart's notes inside the slice, in chart order.
  const std::vector<NoteData>& Notes() const noexcept { return notes_; }

 private:
  double audioStart_ = 0;
  double audioEnd_ = 0;
  double noteStart_ = 0;
  double noteEnd_ = 0;
  std::vector<NoteData> notes_;
};

}  // namespace tiko

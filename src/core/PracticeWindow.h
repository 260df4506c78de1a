#pragma once
// A practice slice cut out of a chart: the notes inside it and the stretch of audio that carries
// them (a little lead-in before the first note, and on until every hold of the slice has ended).

#include <vector>

#include "core/ChartData.h"

namespace tiko {

class PracticeWindow {
 public:
  // The slice [start, end) of song time, clamped into the chart; a slice outside the chart is empty.
  PracticeWindow(const ChartData& chart, double start, double end);

  const double AudioStart;
  const double AudioEnd;
  const double NoteStart;
  const double NoteEnd;
  const std::vector<NoteData> Notes;

 private:
  struct Built;
  explicit PracticeWindow(Built built);
  static Built Build(const ChartData& chart, double start, double end);
};

}  // namespace tiko

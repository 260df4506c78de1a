#pragma once
// Per-section statistics of one run, fed with every judgement of the session, and the section the
// player should practise.

#include <optional>
#include <vector>

#include "core/chart/ChartData.h"
#include "core/session/Judgement.h"
#include "core/session/SectionResult.h"

namespace tiko {

class SectionPerformance {
 public:
  // A chart without sections counts as one section "Ganzer Song" over the whole duration.
  SectionPerformance(const std::vector<NoteData>& notes, const std::optional<std::vector<SongSection>>& sections,
                     double duration);

  const std::vector<SectionResult>& Sections() const noexcept { return sections_; }

  // Counts a settled note once; other grades, unknown notes and notes outside every section are
  // ignored.
  void Record(const Judgement& judgement);
  // The section with the most lost precision relative to its size, among those with more than
  // three settled notes that were not flawless; -1 when there is none.
  int Weakest() const;

 private:
  std::vector<SectionResult> sections_;
  std::vector<int> membership_;  // section per note, -1 for none
  std::vector<bool> counted_;
};

}  // namespace tiko

/*
 * Splits a chart's notes among its sections once, then adds each settled judgement to the section
 * of its note. The constructor fixes membership and totals, Record fills the running sums, and
 * Weakest compares them. Judgements find their note by index, so they must refer to the same note
 * list.
 */
#include "core/session/SectionPerformance.h"

#include <cmath>

#include "core/session/RhythmSession.h"

namespace tiko {

SectionPerformance::SectionPerformance(const std::vector<NoteData>& notes,
                                       const std::optional<std::vector<SongSection>>& sections, double duration) {
  if (!sections || sections->empty()) {
    sections_.push_back(SectionResult{.title = "Ganzer Song", .start = 0, .end = duration});
  } else {
    for (const SongSection& section : *sections)
      sections_.push_back(
          SectionResult{.title = std::string(TextOf(section.title)), .start = section.start, .end = section.end});
  }
  membership_.assign(notes.size(), -1);
  counted_.assign(notes.size(), false);
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const NoteData& note = notes[i];
    for (std::size_t s = 0; s < sections_.size(); ++s) {
      // The end is exclusive, so a note on a border belongs to the section that starts there;
      // where sections overlap the first one wins.
      if (!(sections_[s].start <= note.time && note.time < sections_[s].end)) continue;
      membership_[i] = static_cast<int>(s);
      SectionResult& result = sections_[s];
      result.total += 1;
      if (RhythmSession::IsHold(note.kind)) result.holds += 1;
      const std::string_view kind = TextOf(note.kind);
      if (kind == "swipe" || kind == "hold_swipe") result.swipes += 1;
      break;
    }
  }
}

void SectionPerformance::Record(const Judgement& judgement) {
  const Grade grade = judgement.Grade;
  const bool settles = judgement.IsHit() || grade == Grade::Miss;
  const int i = judgement.NoteIndex;
  // The index is checked before the two lists are read with it.
  if (!settles || i < 0 || i >= static_cast<int>(membership_.size()) || counted_[i] || membership_[i] < 0) return;
  counted_[i] = true;
  SectionResult& result = sections_[membership_[i]];
  result.settled += 1;
  if (grade == Grade::Miss) {
    result.misses += 1;
    return;
  }
  result.hits += 1;
  result.errorSum += judgement.Error;
  result.precision += RhythmSession::Precision(grade);
  // Errors within 15 ms either way count as neither early nor late.
  if (judgement.Error < -0.015)
    result.early += 1;
  else if (judgement.Error > 0.015)
    result.late += 1;
}

int SectionPerformance::Weakest() const {
  int weakest = -1;
  double worst = 0;
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const SectionResult& result = sections_[s];
    if (result.settled <= 3 || !(result.Accuracy() < 99.999)) continue;
    // The square root lets steady losses in larger sections weigh more without size alone
    // deciding: 4 lost of 16 gives 1.0, 1.5 lost of 4 gives 0.75.
    const double loss = (result.settled - result.precision) / std::sqrt(static_cast<double>(result.settled));
    if (weakest < 0 || loss > worst) {
      weakest = static_cast<int>(s);
      worst = loss;
    }
  }
  return weakest;
}

}  // namespace tiko

/*
 * Finds the stretch of a run with the most Miss and Good grades by opening a window at each weak
 * note and counting the notes inside. The session method supplies the final grades from its slots,
 * in note order.
 */
#include "core/session/WeakPassage.h"

#include <algorithm>

#include "core/session/RhythmSession.h"

namespace tiko {

namespace {

bool Weak(Grade grade) noexcept { return grade == Grade::Miss || grade == Grade::Good; }

}  // namespace

std::optional<WeakPassage> WeakPassage::Find(const std::vector<NoteData>& notes, const std::vector<Grade>& grades,
                                             double duration) {
  if (notes.size() != grades.size()) return std::nullopt;
  std::optional<WeakPassage> kept;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (!Weak(grades[i])) continue;
    WeakPassage window;
    // Near the end the window is pulled back to keep its full length: with a duration of 100 and a
    // weak note at 90 it runs from 72 to 100. Shorter songs start at 0.
    window.Start = std::max(0.0, std::min(duration - Length, notes[i].time - 0.001));
    window.End = std::min(duration, window.Start + Length);
    for (std::size_t k = 0; k < notes.size(); ++k) {
      if (notes[k].time < window.Start || notes[k].time >= window.End) continue;
      if (grades[k] == Grade::Miss) ++window.Misses;
      if (grades[k] == Grade::Good) ++window.Goods;
    }
    if (!kept || window.Count() > kept->Count() || (window.Count() == kept->Count() && window.Misses > kept->Misses))
      kept = window;
  }
  return kept;
}

std::optional<WeakPassage> RhythmSession::WeakestPassage() const {
  std::vector<Grade> grades;
  grades.reserve(slots_.size());
  for (const Slot& slot : slots_) grades.push_back(slot.finalGrade);
  return WeakPassage::Find(notes_, grades, sessionDuration_);
}

}  // namespace tiko

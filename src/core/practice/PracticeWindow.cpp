#include "core/practice/PracticeWindow.h"

#include <algorithm>

#include "base/Numbers.h"
#include "core/session/RhythmSession.h"

namespace tiko {

namespace {
constexpr double kLeadIn = 0.75;
constexpr double kTail = 0.4;
// A hold-swipe's closing gesture needs a little longer to be heard out.
constexpr double kSwipeTail = 0.65;
constexpr double kEdge = 1e-6;
}  // namespace

PracticeWindow::PracticeWindow(const ChartData& chart, double start, double end) {
  // Everything is kept inside [0, duration] and no end lies before its start, so a slice asked for
  // beyond the chart comes out empty rather than inverted.
  double duration = IsFinite(chart.duration) ? std::max(0.0, chart.duration) : 0.0;
  noteStart_ = IsFinite(start) || start > 0 ? Clamp(start, 0, duration) : 0;
  noteEnd_ = IsFinite(end) || end > 0 ? Clamp(end, noteStart_, duration) : noteStart_;
  audioStart_ = std::max(0.0, noteStart_ - kLeadIn);
  audioEnd_ = Clamp(noteEnd_ + kTail, audioStart_, duration);
  if (!chart.notes) return;
  for (const NoteData& note : *chart.notes) {
    if (!(note.time >= noteStart_ - kEdge && note.time < noteEnd_ - kEdge)) continue;
    notes_.push_back(note);
    if (!RhythmSession::IsHold(note.kind) || !IsFinite(note.end_time)) continue;
    double tail = note.kind == "hold_swipe" ? kSwipeTail : kTail;
    audioEnd_ = std::max(audioEnd_, std::min(duration, note.end_time + tail));
  }
}

}  // namespace tiko

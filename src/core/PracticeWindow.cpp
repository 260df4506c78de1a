#include "core/PracticeWindow.h"

#include <algorithm>

#include "base/Numbers.h"
#include "core/RhythmSession.h"

namespace tiko {

namespace {
constexpr double kLeadIn = 0.75;
constexpr double kTail = 0.4;
// A hold-swipe's closing gesture needs a little longer to be heard out.
constexpr double kSwipeTail = 0.65;
constexpr double kEdge = 1e-6;

double Clamp(double value, double low, double high) { return std::max(low, std::min(high, value)); }
}  // namespace

struct PracticeWindow::Built {
  double audioStart = 0, audioEnd = 0, noteStart = 0, noteEnd = 0;
  std::vector<NoteData> notes;
};

PracticeWindow::PracticeWindow(const ChartData& chart, double start, double end)
    : PracticeWindow(Build(chart, start, end)) {}

PracticeWindow::PracticeWindow(Built built)
    : AudioStart(built.audioStart),
      AudioEnd(built.audioEnd),
      NoteStart(built.noteStart),
      NoteEnd(built.noteEnd),
      Notes(std::move(built.notes)) {}

PracticeWindow::Built PracticeWindow::Build(const ChartData& chart, double start, double end) {
  // Everything is kept inside [0, duration] and no end lies before its start, so a slice asked for
  // beyond the chart comes out empty rather than inverted.
  double duration = IsFinite(chart.duration) ? std::max(0.0, chart.duration) : 0.0;
  Built window;
  window.noteStart = IsFinite(start) || start > 0 ? Clamp(start, 0, duration) : 0;
  window.noteEnd = IsFinite(end) || end > 0 ? Clamp(end, window.noteStart, duration) : window.noteStart;
  window.audioStart = std::max(0.0, window.noteStart - kLeadIn);
  window.audioEnd = Clamp(window.noteEnd + kTail, window.audioStart, duration);
  if (!chart.notes) return window;
  for (const NoteData& note : *chart.notes) {
    if (!(note.time >= window.noteStart - kEdge && note.time < window.noteEnd - kEdge)) continue;
    window.notes.push_back(note);
    if (!RhythmSession::IsHold(note.kind) || !IsFinite(note.end_time)) continue;
    double tail = note.kind == "hold_swipe" ? kSwipeTail : kTail;
    window.audioEnd = std::max(window.audioEnd, std::min(duration, note.end_time + tail));
  }
  return window;
}

}  // namespace tiko

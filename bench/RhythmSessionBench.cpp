// A 3,000-note chart of all six kinds: building a session (with its flawless reference replay;
// goal: under 2 ms) and a whole flawless play fed frame by frame at 120 Hz, and the frame step
// alone (goal: 35 ns a frame, its speed before due work was settled in order of its due times).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/session/RhythmSession.h"

namespace {

using tiko::ChartData;
using tiko::NoteData;
using tiko::RhythmSession;

constexpr int kNotes = 3000;
constexpr double kSpacing = 0.25;  // each lane gets a note every second
constexpr double kFrame = 1.0 / 120.0;

ChartData MakeChart() {
  static const char* const kinds[] = {"tap", "small", "hold", "swipe", "hold_swipe", "slide", "tap", "hold"};
  ChartData chart;
  chart.duration = 1.0 + kNotes * kSpacing + 2.0;
  chart.notes.emplace();
  for (int i = 0; i < kNotes; ++i) {
    NoteData note;
    note.id = i;
    note.lane = i % 4;
    note.time = 1.0 + i * kSpacing;
    note.kind = kinds[(i / 4 + i) % 8];
    const int inward = note.lane % 2 == 0 ? 1 : -1;  // towards the other lane of the thumb
    if (*note.kind == "hold" || *note.kind == "hold_swipe") note.end_time = note.time + 0.5 + (i % 3) * 0.1;
    if (*note.kind == "swipe") note.direction = inward;
    if (*note.kind == "hold_swipe") note.direction = i % 2 == 0 ? 2 : -2;
    if (*note.kind == "slide") {
      note.end_time = note.time + 0.7;
      note.path_t = std::vector<double>{0, 0.3, 0.4, 0.7};
      note.path_x = std::vector<double>{0, 0, inward * 1.0, inward * 1.0};
    }
    chart.notes->push_back(note);
  }
  chart.sections.emplace();
  for (double start = 0; start < chart.duration; start += 16) {
    tiko::SongSection section;
    section.start = start;
    section.end = start + 16;
    chart.sections->push_back(section);
  }
  return chart;
}

void BM_BuildWithReference(benchmark::State& state) {
  const ChartData chart = MakeChart();
  for (auto _ : state) {
    RhythmSession session(chart, 0.34, 0.21);
    benchmark::DoNotOptimize(session.MaxPossibleScore());
  }
  state.counters["per_note"] =
      benchmark::Counter(kNotes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["goal_ms"] = 2;
}
BENCHMARK(BM_BuildWithReference)->Unit(benchmark::kMillisecond);

// One flawless play: every note pressed at its time, gestures done, holds held, slides followed.
void PlayFlawless(RhythmSession& session, const ChartData& chart, long& frames) {
  const auto& notes = *chart.notes;
  std::vector<int> held(4, -1);
  std::size_t next = 0;
  for (int k = 0;; ++k) {
    const double t = k * kFrame;
    if (t > chart.duration) break;
    while (next < notes.size() && notes[next].time <= t) {
      const NoteData& note = notes[next];
      const int contact = note.lane;
      session.Press(contact, note.lane, note.time);
      if (*note.kind == "swipe") {
        session.Move(contact, note.direction * 0.3, 0, note.time);
        session.Release(contact, note.time, false);
      } else if (RhythmSession::IsHold(note.kind)) {
        held[note.lane] = static_cast<int>(next);
      } else {
        session.Release(contact, note.time, false);
      }
      ++next;
    }
    for (int lane = 0; lane < 4; ++lane) {
      const int i = held[lane];
      if (i < 0) continue;
      const NoteData& note = notes[i];
      if (*note.kind == "slide") session.Move(lane, session.SlideOffsetAt(i, t), 0, t);
      if (t >= note.end_time) {
        if (*note.kind == "hold_swipe") {
          const double dy = note.direction > 0 ? 0.3 : -0.3;
          session.Move(lane, 0, dy, note.end_time);
        }
        session.Release(lane, note.end_time, false);
        held[lane] = -1;
      }
    }
    session.AdvanceFrame(t);
    ++frames;
  }
}

void BM_FlawlessPlayAt120Hz(benchmark::State& state) {
  const ChartData chart = MakeChart();
  long frames = 0;
  long plays = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RhythmSession session(chart, 0.34, 0.21);
    session.StopOnMiss = true;
    state.ResumeTiming();
    PlayFlawless(session, chart, frames);
    ++plays;
    if (session.Misses() != 0) state.SkipWithError("the flawless play missed a note");
  }
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(frames) / plays, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["per_note"] =
      benchmark::Counter(kNotes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FlawlessPlayAt120Hz)->Unit(benchmark::kMillisecond);

// The frame step alone, on a session advanced through the chart without input (every note
// expires on the way).
void BM_AdvanceFrameOnly(benchmark::State& state) {
  const ChartData chart = MakeChart();
  long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RhythmSession session(chart, 0.34, 0.21);
    state.ResumeTiming();
    for (int k = 0; k * kFrame <= chart.duration; ++k) {
      session.AdvanceFrame(k * kFrame);
      ++frames;
    }
  }
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["goal_per_frame_ns"] = 35;
}
BENCHMARK(BM_AdvanceFrameOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

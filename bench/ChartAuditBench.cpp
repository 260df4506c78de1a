// A generated 3,000-note chart with every rule family active: the audit alone, the re-laning (which
// audits its own result) and the two in a row, as the package installer and the run start do.
// Goal: audit plus re-laning under 5 ms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BenchClock.h"

#include "core/chart/ChartAudit.h"
#include "core/chart/ChartFlowRefiner.h"

namespace {

using tiko::ChartAudit;
using tiko::ChartData;
using tiko::ChartFlowRefiner;
using tiko::NoteData;

constexpr int kNotes = 3000;

NoteData Make(int id, int lane, double time, const char* kind) {
  NoteData note;
  note.id = id;
  note.lane = lane;
  note.time = time;
  note.kind = kind;
  note.voice = id % 3 == 0 ? "kick" : "vocal";
  return note;
}

// A dense hard chart: taps, small cards, holds, swipes, hold-swipes and slides, a chord now and
// then with room around it, all on the file's lane 0 or 3 so that the re-laning has work to do.
ChartData MakeChart() {
  ChartData chart;
  chart.difficulty = "hard";
  chart.chart_revision = "musical-8";
  chart.notes.emplace();
  auto& notes = *chart.notes;
  double t = 1.0;
  while (static_cast<int>(notes.size()) < kNotes) {
    const int i = static_cast<int>(notes.size());
    const int lane = (i / 2) % 2 == 0 ? 0 : 3;
    switch (i % 24) {
      case 5: {
        NoteData hold = Make(i, lane, t, "hold");
        hold.end_time = t + 0.5;
        notes.push_back(hold);
        t += 0.35;
        break;
      }
      case 11: {
        NoteData swipe = Make(i, lane, t, "swipe");
        swipe.direction = lane == 0 ? 1 : -1;
        notes.push_back(swipe);
        t += 0.4;
        break;
      }
      case 15: {
        NoteData slide = Make(i, 0, t, "slide");
        slide.end_time = t + 0.7;
        slide.path_t = std::vector<double>{0, 0.3, 0.45, 0.7};
        slide.path_x = std::vector<double>{0, 0, 0.3, 0.3};  // valid on whichever lane it lands
        notes.push_back(slide);
        t += 0.35;
        break;
      }
      case 19: {
        NoteData holdSwipe = Make(i, lane, t, "hold_swipe");
        holdSwipe.end_time = t + 0.6;
        holdSwipe.direction = 2;
        notes.push_back(holdSwipe);
        t += 0.6 + 0.4;  // nothing in the pause after the finishing swipe
        break;
      }
      case 22: {
        t += 0.3;  // rest before and after the chord
        notes.push_back(Make(i, 0, t, "tap"));
        notes.push_back(Make(i + 1, 3, t, "tap"));
        t += 0.5;
        break;
      }
      default:
        notes.push_back(Make(i, lane, t, i % 7 == 0 ? "small" : "tap"));
        t += 0.3;
    }
  }
  notes.resize(kNotes);
  chart.duration = t + 2;
  return chart;
}

void BM_Audit(benchmark::State& state) {
  const ChartData chart = MakeChart();
  std::size_t findings = 0;
  for (auto _ : state) {
    findings = ChartAudit::Validate(chart).size();
    benchmark::DoNotOptimize(findings);
  }
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_Audit)->Unit(benchmark::kMillisecond);

void BM_Refine(benchmark::State& state) {
  const ChartData file = MakeChart();
  for (auto _ : state) {
    state.PauseTiming();
    ChartData chart = file;
    state.ResumeTiming();
    ChartFlowRefiner::Refine(chart);
    benchmark::DoNotOptimize(chart.notes->back().lane);
  }
}
BENCHMARK(BM_Refine)->Unit(benchmark::kMillisecond);

void BM_AuditAndRefine(benchmark::State& state) {
  constexpr double kGoalMs = 5;
  const ChartData file = MakeChart();
  std::size_t findings = 0;
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    ChartData chart = file;
    state.ResumeTiming();
    const double start = tiko::bench::ThreadCpuMs();
    findings = ChartAudit::Validate(chart).size();
    ChartFlowRefiner::Refine(chart);
    times.push_back(tiko::bench::ThreadCpuMs() - start);
    benchmark::DoNotOptimize(chart.notes->back().lane);
  }
  std::printf("chart audit + re-lane, %d notes: %.3f ms median (goal under %.0f ms)\n", kNotes,
              tiko::bench::Median(times), kGoalMs);
  state.counters["goal_ms"] = kGoalMs;
  ChartData refined = file;
  ChartFlowRefiner::Refine(refined);
  state.counters["file_findings"] = static_cast<double>(findings);
  state.counters["refined_findings"] = static_cast<double>(ChartAudit::Validate(refined).size());
}
BENCHMARK(BM_AuditAndRefine)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

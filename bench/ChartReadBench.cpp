// Reading a 3,000-note chart of all six kinds from its text (goal: 1.5 ms or less), and the memory
// the read takes at its peak for each byte of the file (goal: 3 bytes or less).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "base/Json.h"
#include "core/chart/ChartAudit.h"
#include "core/chart/ChartData.h"
#include "core/chart/ChartFlowRefiner.h"
#include "core/session/RhythmSession.h"

// Live heap bytes and their peak, counted by replacing the global operators for this program.
namespace heap {
inline long long live = 0;
inline long long peak = 0;
}  // namespace heap

void* operator new(std::size_t size) {
  void* memory = std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) throw std::bad_alloc();
  heap::live += static_cast<long long>(malloc_usable_size(memory));
  heap::peak = std::max(heap::peak, heap::live);
  return memory;
}
void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  heap::live -= static_cast<long long>(malloc_usable_size(memory));
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }

namespace {

using tiko::ChartData;
using tiko::NoteData;

constexpr int kNotes = 3000;

// Where the next note may start so that the chart stays audit-clean at "hard": each thumb free
// again, each lane's cards apart, the pause after a swipe kept, and no hold sounding across one.
struct NoteClock {
  double next = 1.0;  // notes come at least a quarter second apart
  std::array<double, 2> thumbFree{0, 0};
  std::array<double, 4> laneFree{0, 0, 0, 0};
  double allEnded = 0;  // the end of the last sounding note

  double Earliest(const NoteData& note, bool swipeLike) const {
    double at = std::max(
        {next, thumbFree[static_cast<std::size_t>(note.lane / 2)], laneFree[static_cast<std::size_t>(note.lane)]});
    return swipeLike ? std::max(at, allEnded + 0.001) : at;
  }

  void Played(const NoteData& note, bool swipeLike) {
    const double end = tiko::ChartAudit::NoteEnd(note);
    allEnded = std::max(allEnded, end);
    thumbFree[static_cast<std::size_t>(note.lane / 2)] = tiko::ChartAudit::OccupiedUntil(note, 0.28) + 0.001;
    laneFree[static_cast<std::size_t>(note.lane)] = note.time + tiko::ChartAudit::CardSpacing + 0.001;
    next = std::max(note.time + 0.25, swipeLike ? end + 0.381 : 0.0);
  }
};

// A 3,000-note chart of all six kinds at "hard" under every per-note rule of the audit, placed so
// that the audit finds nothing: the load then measures the rules, not the texts of findings.
std::string ChartText() {
  static const char* const kinds[] = {"tap", "small", "hold", "swipe", "hold_swipe", "slide", "tap", "hold"};
  ChartData chart;
  chart.difficulty = "hard";
  chart.chart_revision = "musical-8";
  chart.notes.emplace();
  NoteClock clock;
  for (int i = 0; i < kNotes; ++i) {
    NoteData note;
    note.id = i;
    note.lane = (i % 2) * 2 + (i / 2) % 2;  // thumbs take turns, each between its two lanes
    note.event_id = i;
    note.kind = kinds[(i / 4 + i) % 8];
    const std::string& kind = *note.kind;
    const bool swipeLike = kind == "swipe" || kind == "hold_swipe";
    note.time = clock.Earliest(note, swipeLike) + i * 1e-7;  // full-precision times, as exported charts have
    if (kind == "hold" || kind == "hold_swipe" || kind == "slide")
      note.end_time = note.time + (kind == "slide" ? 0.8 : 0.5);
    if (kind == "swipe") note.direction = i % 4 < 2 ? 1 : -1;
    if (kind == "hold_swipe") note.direction = note.lane == 0 ? 1 : note.lane == 3 ? -1 : 2;  // a comfortable finish
    if (kind == "slide") {
      note.path_t = std::vector<double>{0, 0.3, 0.4, 0.7};
      const double across = note.lane % 2 == 0 ? 1.0 : -1.0;  // a slide stays under its thumb
      note.path_x = std::vector<double>{0, 0, across, across};
    }
    clock.Played(note, swipeLike);
    chart.notes->push_back(note);
  }
  chart.duration = clock.allEnded + 2.0;
  return tiko::JsonWrite(chart);
}

// The peak heap the read takes above what was live before, per byte of the file.
template <class Read>
double PeakBytesPerFileByte(const std::string& text, Read read) {
  const long long before = heap::live;
  heap::peak = before;
  {
    ChartData chart = read(text);
    benchmark::DoNotOptimize(chart.notes->size());
  }
  return static_cast<double>(heap::peak - before) / static_cast<double>(text.size());
}

ChartData ReadFromEvents(const std::string& text) { return tiko::JsonRead<ChartData>(text); }

ChartData ReadFromLibraryEvents(const std::string& text) {
  ChartData chart;
  tiko::json_detail::ReadLibraryEvents(text, chart);
  return chart;
}

ChartData ReadThroughTree(const std::string& text) {
  ChartData chart;
  tiko::FromJsonInto(tiko::JsonParse(text), chart);
  return chart;
}

// Times one reader over the chart and notes the peak memory it takes.
template <class Read>
void TimeRead(benchmark::State& state, Read read) {
  const std::string text = ChartText();
  for (auto _ : state) {
    ChartData chart = read(text);
    benchmark::DoNotOptimize(chart.notes->size());
  }
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["bytes_per_file_byte"] = PeakBytesPerFileByte(text, read);
}

void BM_ReadChart(benchmark::State& state) {
  TimeRead(state, ReadFromEvents);
  state.counters["goal_ms"] = 1.5;
  state.counters["goal_bytes_per_file_byte"] = 3;
}
BENCHMARK(BM_ReadChart)->Unit(benchmark::kMillisecond);

// The same events from the JSON library's tokenizer, which JsonRead used before: for comparison.
void BM_ReadChartFromLibraryEvents(benchmark::State& state) { TimeRead(state, ReadFromLibraryEvents); }
BENCHMARK(BM_ReadChartFromLibraryEvents)->Unit(benchmark::kMillisecond);

// The tree reader, which JsonRead falls back to: for comparison.
void BM_ReadChartThroughTree(benchmark::State& state) { TimeRead(state, ReadThroughTree); }
BENCHMARK(BM_ReadChartThroughTree)->Unit(benchmark::kMillisecond);

// What a run start does with a chart (goal: 4 ms or less): read it, re-lane it, which audits the
// re-laned chart to keep or undo it, and build its judging session. The findings are counted once,
// outside the timing: the run start does not audit a second time.
void BM_LoadChart(benchmark::State& state) {
  const std::string text = ChartText();
  for (auto _ : state) {
    ChartData chart = ReadFromEvents(text);
    tiko::ChartFlowRefiner::Refine(chart);
    tiko::RhythmSession session(chart, tiko::RhythmSession::DefaultLateGood, tiko::RhythmSession::EarlyGood);
    benchmark::DoNotOptimize(session);
  }
  ChartData chart = ReadFromEvents(text);
  state.counters["findings_before_relaning"] = static_cast<double>(tiko::ChartAudit::Validate(chart).size());
  state.counters["findings"] =
      static_cast<double>(tiko::ChartAudit::Validate(tiko::ChartFlowRefiner::Refine(chart)).size());
  state.counters["goal_ms"] = 4;
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Reading a 3,000-note chart of all six kinds from its text (goal: 1.5 ms or less), and the memory
// the read takes at its peak for each byte of the file (goal: 3 bytes or less).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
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

std::string ChartText() {
  static const char* const kinds[] = {"tap", "small", "hold", "swipe", "hold_swipe", "slide", "tap", "hold"};
  ChartData chart;
  chart.duration = 1.0 + kNotes * 0.25 + 2.0;
  chart.notes.emplace();
  for (int i = 0; i < kNotes; ++i) {
    NoteData note;
    note.id = i;
    note.lane = i % 4;
    note.event_id = i;
    note.time = 1.0 + i * 0.25 + i * 1e-7;  // full-precision times, as exported charts have
    note.kind = kinds[(i / 4 + i) % 8];
    if (*note.kind == "hold" || *note.kind == "hold_swipe" || *note.kind == "slide")
      note.end_time = note.time + (*note.kind == "slide" ? 0.8 : 0.5);
    if (*note.kind == "swipe" || *note.kind == "hold_swipe") note.direction = i % 2 == 0 ? 1 : -1;
    if (*note.kind == "slide") {
      note.path_t = std::vector<double>{0, 0.3, 0.4, 0.7};
      const double across = note.lane % 2 == 0 ? 1.0 : -1.0;  // a slide stays under its thumb
      note.path_x = std::vector<double>{0, 0, across, across};
    }
    chart.notes->push_back(note);
  }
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

ChartData ReadThroughTree(const std::string& text) {
  ChartData chart;
  tiko::FromJsonInto(tiko::JsonParse(text), chart);
  return chart;
}

void BM_ReadChart(benchmark::State& state) {
  const std::string text = ChartText();
  for (auto _ : state) {
    ChartData chart = ReadFromEvents(text);
    benchmark::DoNotOptimize(chart.notes->size());
  }
  state.counters["goal_ms"] = 1.5;
  state.counters["file_bytes"] = static_cast<double>(text.size());
  state.counters["bytes_per_file_byte"] = PeakBytesPerFileByte(text, ReadFromEvents);
  state.counters["goal_bytes_per_file_byte"] = 3;
}
BENCHMARK(BM_ReadChart)->Unit(benchmark::kMillisecond);

// The tree reader, which JsonRead used before and still falls back to: for comparison.
void BM_ReadChartThroughTree(benchmark::State& state) {
  const std::string text = ChartText();
  for (auto _ : state) {
    ChartData chart = ReadThroughTree(text);
    benchmark::DoNotOptimize(chart.notes->size());
  }
  state.counters["bytes_per_file_byte"] = PeakBytesPerFileByte(text, ReadThroughTree);
}
BENCHMARK(BM_ReadChartThroughTree)->Unit(benchmark::kMillisecond);

// What a run start does with a chart: read it, re-lane it, audit it and build its judging session
// (goal: 4 ms or less).
void BM_LoadChart(benchmark::State& state) {
  const std::string text = ChartText();
  std::size_t findings = 0;
  for (auto _ : state) {
    ChartData chart = ReadFromEvents(text);
    tiko::ChartFlowRefiner::Refine(chart);
    findings = tiko::ChartAudit::Validate(chart).size();
    tiko::RhythmSession session(chart, tiko::RhythmSession::DefaultLateGood, tiko::RhythmSession::EarlyGood);
    benchmark::DoNotOptimize(session);
  }
  state.counters["goal_ms"] = 4;
  state.counters["findings"] = static_cast<double>(findings);
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

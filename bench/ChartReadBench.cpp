// Reading a 3,000-note chart of all six kinds from its text (goal: 1.5 ms or less, and at most 1.2
// times what simdjson's on-demand parser takes to fill the same records, measured in interleaved
// pairs), and the memory the read takes at its peak for each byte of the file (goal: 3 bytes or
// less). Thread CPU time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "BenchClock.h"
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

ChartData ReadRecordText(const std::string& text) { return tiko::JsonRead<ChartData>(text); }

ChartData ReadThroughTree(const std::string& text) {
  ChartData chart;
  tiko::FromJsonInto(tiko::JsonParse(text), chart);
  return chart;
}

// The anchor: simdjson's on-demand parser filling the same records through the same field lists,
// each declared field looked up in turn (in a file written in declared order, the next key). An
// absent or null key keeps the field, as the record reader does. The text is padded once, as a
// reader that owns its buffer would keep it.
namespace simd = simdjson::ondemand;

template <class T>
void SimdValue(simd::value value, T& out);

struct SimdFields {
  simd::object& object;
  template <class T>
  void operator()(const char* key, T& field) {
    simd::value value;
    if (object.find_field_unordered(key).get(value) != simdjson::SUCCESS || value.is_null()) return;
    SimdValue(value, field);
  }
};

template <class T>
void SimdValue(simd::value value, T& out) {
  using namespace tiko::json_detail;
  if constexpr (std::is_same_v<T, bool>) {
    out = value.get_bool();
  } else if constexpr (std::is_integral_v<T>) {
    out = static_cast<T>(static_cast<std::int64_t>(value.get_int64()));
  } else if constexpr (std::is_floating_point_v<T>) {
    out = static_cast<T>(static_cast<double>(value.get_double()));
  } else if constexpr (std::is_same_v<T, std::string>) {
    out = static_cast<std::string_view>(value.get_string());
  } else if constexpr (IsOptional<T>::value) {
    out.emplace();
    SimdValue(value, *out);
  } else if constexpr (IsVector<T>::value) {
    out.clear();
    for (simd::value item : value.get_array()) {
      out.emplace_back();
      if (!item.is_null()) SimdValue(item, out.back());
    }
  } else {
    simd::object object = value.get_object();
    T fresh{};
    SimdFields fields{object};
    fresh.Fields(fields);
    out = std::move(fresh);
  }
}

struct SimdReader {
  simd::parser parser;
  std::string padded;

  explicit SimdReader(const std::string& text) : padded(text) {
    padded.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  }

  ChartData operator()(const std::string&) {
    simd::document document = parser.iterate(simdjson::padded_string_view(padded));
    simd::object object = document.get_object();
    ChartData chart;
    SimdFields fields{object};
    chart.Fields(fields);
    return chart;
  }
};

// Our read and the anchor's (each with freeing its records), in pairs that take turns going first;
// each side's median and the median of the pairs' ratios. Both then read with the same heap: timed
// alone, a reader whose records are all that lies at the top of the heap pays for the allocator
// handing those pages back after every round and faulting them in again (up to twice the time).
struct PairedTimes {
  double oursMs = 0;
  double anchorMs = 0;
  double ratio = 0;
};

template <class Ours, class Anchor>
PairedTimes TimePairs(const std::string& text, Ours ours, Anchor& anchor, int rounds) {
  std::vector<double> oursMs, anchorMs, ratios;
  auto time = [&](auto& read) {
    const double start = tiko::bench::ThreadCpuMs();
    {
      ChartData chart = read(text);
      benchmark::DoNotOptimize(chart.notes->size());
    }
    return tiko::bench::ThreadCpuMs() - start;
  };
  for (int round = 0; round < rounds; ++round) {
    const bool oursFirst = round % 2 == 0;
    const double first = oursFirst ? time(ours) : time(anchor);
    const double second = oursFirst ? time(anchor) : time(ours);
    oursMs.push_back(oursFirst ? first : second);
    anchorMs.push_back(oursFirst ? second : first);
    ratios.push_back(oursMs.back() / std::max(anchorMs.back(), 1e-6));
  }
  return {tiko::bench::Median(oursMs), tiko::bench::Median(anchorMs), tiko::bench::Median(ratios)};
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

constexpr double kReadGoalMs = 1.5;
constexpr double kReadGoalRatio = 1.2;

void BM_ReadChart(benchmark::State& state) {
  TimeRead(state, ReadRecordText);
  const std::string text = ChartText();
  SimdReader anchor(text);
  if (tiko::JsonWrite(anchor(text)) != tiko::JsonWrite(ReadRecordText(text)))
    return state.SkipWithError("simdjson read a different chart");
  const PairedTimes pairs = TimePairs(text, ReadRecordText, anchor, 200);
  std::printf(
      "chart read, %d notes: %.3f ms (goal %.1f ms), simdjson %.3f ms, %.2fx simdjson (goal %.1fx; median of pairs)\n",
      kNotes, pairs.oursMs, kReadGoalMs, pairs.anchorMs, pairs.ratio, kReadGoalRatio);
  state.counters["goal_ms"] = kReadGoalMs;
  state.counters["goal_bytes_per_file_byte"] = 3;
  state.counters["simdjson_ratio"] = pairs.ratio;
  state.counters["goal_simdjson_ratio"] = kReadGoalRatio;
}
BENCHMARK(BM_ReadChart)->Unit(benchmark::kMillisecond)->Iterations(300);

// The tree reader, which JsonRead falls back to: for comparison.
void BM_ReadChartThroughTree(benchmark::State& state) { TimeRead(state, ReadThroughTree); }
BENCHMARK(BM_ReadChartThroughTree)->Unit(benchmark::kMillisecond);

// The anchor alone.
void BM_ReadChartWithSimdjson(benchmark::State& state) {
  SimdReader anchor(ChartText());
  TimeRead(state, std::ref(anchor));
}
BENCHMARK(BM_ReadChartWithSimdjson)->Unit(benchmark::kMillisecond);

// What a run start does with a chart (goal: 4 ms or less): read it, re-lane it, which audits the
// re-laned chart to keep or undo it, and build its judging session. The findings are counted once,
// outside the timing: the run start does not audit a second time.
void BM_LoadChart(benchmark::State& state) {
  constexpr double kGoalMs = 4;
  const std::string text = ChartText();
  std::vector<double> loads;
  for (auto _ : state) {
    const double start = tiko::bench::ThreadCpuMs();
    {
      ChartData chart = ReadRecordText(text);
      tiko::ChartFlowRefiner::Refine(chart);
      tiko::RhythmSession session(chart, tiko::RhythmSession::DefaultLateGood, tiko::RhythmSession::EarlyGood);
      benchmark::DoNotOptimize(session);
    }
    loads.push_back(tiko::bench::ThreadCpuMs() - start);
  }
  std::printf("chart load (read, re-lane, session), %d notes: %.3f ms median (goal %.0f ms)\n", kNotes,
              tiko::bench::Median(loads), kGoalMs);
  ChartData chart = ReadRecordText(text);
  state.counters["findings_before_relaning"] = static_cast<double>(tiko::ChartAudit::Validate(chart).size());
  state.counters["findings"] =
      static_cast<double>(tiko::ChartAudit::Validate(tiko::ChartFlowRefiner::Refine(chart)).size());
  state.counters["goal_ms"] = kGoalMs;
}
BENCHMARK(BM_LoadChart)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

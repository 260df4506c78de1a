// One rewind frame of the missed card: the stage's RenderRewind with the reassembly, wakes and
// threads of every fragment of the generated model rewritten in place. The time column is µs per
// frame. Goal: under 100 µs.
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "StageBenchApp.h"
#include "game/stage/TikoStage.h"

namespace {

using namespace tiko;

constexpr double kGoalMicroseconds = 100;

void BM_RewindFrame(benchmark::State& state) {
  bench::StageBenchApp rig;
  if (!rig.Open(state, "Rewind", 180, 320)) return;
  TikoStage* stage = rig.stage;
  ChartData chart;
  chart.duration = 10;
  chart.notes.emplace();
  chart.notes->push_back({.id = 0, .lane = 1, .event_id = 0, .time = 3, .kind = "tap"});
  RhythmSession session(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  stage->BeginRewind(session, 0, 3.1, 2.2);
  float progress = 0.1f;
  stage->RenderRewind(progress);
  for (auto _ : state) {
    // Between 2 % and 66 % every wake and thread is drawn.
    progress = progress >= 0.6f ? 0.1f : progress + 0.01f;
    stage->RenderRewind(progress);
  }
  state.counters["goalUs"] = kGoalMicroseconds;
  state.counters["wakes"] = stage->missedCard->PieceCount();
}
BENCHMARK(BM_RewindFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

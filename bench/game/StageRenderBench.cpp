// One frame of the stage's Render on the CPU: a full pool of 64 visible cards (chords of taps,
// holds, slides, swipes and hold-swipes), 32 chord bridges, 48 beat bars and the impact layer at its
// 768-quad cap, on the generated assets. The draw itself (and any wait for the GPU) is not timed:
// only Render runs. The time column is ms per frame. Goal: under 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "BenchMain.h"
#include "StageBenchApp.h"
#include "core/session/RhythmSession.h"
#include "game/stage/TikoStage.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 1;
constexpr int kRows = 32;
constexpr double kFirstRow = 2.0, kRowGap = 0.052, kFrameTime = 1.9;

// Row r is a chord on lanes (0, 2) or (1, 3); the rows cycle through the six kinds, so every
// chord, hold tail, slide ribbon and glyph of the pool is in view at song time 1.9.
ChartData DenseChart() {
  ChartData chart;
  chart.duration = 10;
  chart.notes.emplace();
  const char* kinds[] = {"tap", "hold", "slide", "small", "swipe", "hold_swipe"};
  for (int r = 0; r < kRows; ++r) {
    for (int side = 0; side < 2; ++side) {
      NoteData note;
      note.id = static_cast<int>(chart.notes->size());
      note.lane = r % 2 + 2 * side;
      note.time = kFirstRow + r * kRowGap;
      note.kind = kinds[r % 6];
      if (RhythmSession::IsHold(note.kind)) note.end_time = note.time + 0.6;
      if (*note.kind == "slide") {
        note.path_t = std::vector<double>{0, 0.6};
        note.path_x = std::vector<double>{0, note.lane % 2 == 0 ? 1.0 : -1.0};
      }
      if (*note.kind == "swipe" || *note.kind == "hold_swipe") note.direction = r % 4 < 2 ? 2 : -2;
      chart.notes->push_back(note);
    }
  }
  return chart;
}

std::shared_ptr<std::vector<double>> DenseBeats() {
  auto beats = std::make_shared<std::vector<double>>();
  for (int k = 0; k < 400; ++k) beats->push_back(0.05 * k);
  return beats;
}

void BM_StageRender(benchmark::State& state) {
  bench::StageBenchApp rig;
  if (!rig.Open(state, "StageRender", 1080, 1920)) return;
  TikoStage* stage = rig.stage;
  stage->SetVisible(true);
  stage->EndPresentation();
  stage->hitStyle.Style = 4;  // the arc look: the most quads per impact
  stage->SetBeats(DenseBeats());
  RhythmSession session(DenseChart(), TikoStage::DefaultLateGood, RhythmSession::EarlyGood);

  // Visual time creeps forward so the impacts stay alive; every 600 frames the same stretch starts
  // again (the jump back frees the impacts, refilled within four frames).
  int frame = 0;
  auto step = [&] {
    for (int k = 0; k < 8; ++k) stage->QueueImpact(k % 4, 0, 2, k % 2 ? 1 : -1);
    stage->Render(session, kFrameTime + 1e-4 * (frame % 600));
    ++frame;
  };
  for (int warm = 0; warm < 8; ++warm) step();
  for (auto _ : state) step();
  // What the last timed frame drew.
  state.counters["goalMs"] = kGoalMs;
  state.counters["cards"] = stage->previouslyVisible;
  state.counters["bridges"] = stage->VisibleChordBridges;
  state.counters["slides"] = stage->VisibleSlides;
  state.counters["quads"] = stage->ImpactQuadsDrawn;
  state.counters["bars"] = stage->VisibleBeatBars;
}
BENCHMARK(BM_StageRender)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

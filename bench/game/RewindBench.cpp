// One rewind frame of the missed card: the stage's RenderRewind with the reassembly, wakes and
// threads of every fragment of the generated model rewritten in place. The time column is µs per
// frame. Goal: under 100 µs.
#include <benchmark/benchmark.h>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "game/stage/TikoStage.h"

namespace {

using namespace tiko;

constexpr double kGoalMicroseconds = 100;

void BM_RewindFrame(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) {
    state.SkipWithError("no built assets folder beside the program");
    return;
  }
  TempFolder data;
  engine::App app{{"TikoBench", "Rewind", "Rewind benchmark"},
                  engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "180x320",
                                                "--assets-dir", assets->string(), "--data-dir", data.Path()})};
  app.Start();
  engine::Graphics::SetScreenSize(180, 320);
  auto* camera = engine::Object::Create("Main Camera")->AddComponent<engine::Camera>();
  camera->isMain = true;
  auto* stage = engine::Object::Create("Stage")->AddComponent<TikoStage>();
  stage->Build(camera);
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

BENCHMARK_MAIN();

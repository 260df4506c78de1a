// The settings page built on the booted game, headless at 1080 x 1920: its seven cards with their
// choices, toggles and sliders (BuildStudioSettings), then the canvas's first layout and mesh
// rebuild. The time column is ms per build. Goal: under 12 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 12;
constexpr int kBootFrames = 90;  // booted, the boot screen gone

void BM_SettingsPageBuild(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  TempFolder folder;
  std::vector<std::string> arguments{"--headless",   "--fixed-step",   "1/60",       "--window",   "1080x1920",
                                     "--assets-dir", assets->string(), "--data-dir", folder.Path()};
  auto app = std::make_unique<engine::App>(GameIdentity(), engine::LaunchOptions::Parse(arguments, GameFlags()));
  app->Start();
  TikoGame* game = StartGame(*app);
  for (int frame = 0; frame < kBootFrames; ++frame) app->RunFrame();
  if (!game->booted) return state.SkipWithError("the boot failed");
  game->BuildStudioSettings();
  app->RunFrame();  // glyphs and pictures are made once per process

  using Clock = std::chrono::steady_clock;
  double total = 0;
  long long builds = 0;
  for (auto _ : state) {
    app->GetScene().DestroyPending();  // the page before, replaced by the build
    auto start = Clock::now();
    game->BuildStudioSettings();
    game->canvas->UpdateCanvas();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    ++builds;
  }
  state.counters["ms"] = total * 1000 / static_cast<double>(builds);
  state.counters["goalMs"] = kGoalMs;
  app.reset();
  Bridge::Reset();
}
BENCHMARK(BM_SettingsPageBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

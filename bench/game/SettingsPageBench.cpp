// The settings page built on the booted game, headless at 1080 x 1920: its seven cards with their
// choices, toggles and sliders (BuildStudioSettings), then the canvas's first layout and mesh
// rebuild. The time column is ms per build. Goal: under 12 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchMain.h"
#include "BootedGame.h"
#include "engine/app/App.h"
#include "engine/ui/Canvas.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 12;

void BM_SettingsPageBuild(benchmark::State& state) {
  bench::BootedGame booted;
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  engine::App* app = booted.app.get();
  TikoGame* game = booted.game;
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
}
BENCHMARK(BM_SettingsPageBuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

// From the gig lobby's start to the first playing frame, with the six built-in stems of the day's
// trio decoded on the workers (headless, real clock; goal here: under 1.5 s). Each iteration starts
// a fresh app in a fresh data folder, so no stem is decoded before the start.

#include <benchmark/benchmark.h>

#include <memory>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace {

void DailyGigStart(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  for (auto _ : state) {
    state.PauseTiming();
    {
      tiko::TempFolder folder;
      auto app = std::make_unique<engine::App>(
          tiko::GameIdentity(),
          engine::LaunchOptions::Parse({"--headless", "--window", "270x480", "--assets-dir",
                                        assets ? assets->string() : std::string("assets"), "--data-dir", folder.Path()},
                                       tiko::GameFlags()));
      app->Start();
      tiko::TikoGame* game = tiko::StartGame(*app);
      for (int i = 0; i < 5; ++i) app->RunFrame();
      game->DailyGigLobbyScreen();
      app->RunFrame();
      state.ResumeTiming();
      game->StartLobbyGig();
      for (int i = 0; i < 100000 && !game->playing && (game->preparing || i == 0); ++i) app->RunFrame();
      state.PauseTiming();
      if (!game->playing) state.SkipWithError("the gig did not start");
      app.reset();
      tiko::Bridge::Reset();
    }
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 1500;
}
BENCHMARK(DailyGigStart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

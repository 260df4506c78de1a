// The one frame in which the boot builds every service, headless with the demo content (goal
// here: under 150 ms). Each iteration starts a fresh app in a fresh data folder.

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace {

void BootFrame(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  for (auto _ : state) {
    state.PauseTiming();
    {
      tiko::TempFolder folder;
      auto app = std::make_unique<engine::App>(
          tiko::GameIdentity(),
          engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "540x960", "--assets-dir",
                                        assets ? assets->string() : std::string("assets"), "--data-dir", folder.Path()},
                                       tiko::GameFlags()));
      app->Start();
      tiko::TikoGame* game = tiko::StartGame(*app);
      app->RunFrame();  // the boot screen is drawn
      state.ResumeTiming();
      app->RunFrame();  // the building frame
      state.PauseTiming();
      if (!game->booted) state.SkipWithError("the boot failed");
      app.reset();
      tiko::Bridge::Reset();
    }
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 150;
}
BENCHMARK(BootFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

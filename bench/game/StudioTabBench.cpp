// The studio's "Encore" tab rebuilt on the booted game, headless at 1080 x 1920: the encore and
// VIP rows, the finish rows and the stage list with its fifty level rows (SwitchStudioCategory(3)),
// then the canvas's layout and mesh rebuild. The time column is ms per rebuild. Goal: under 25 ms.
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

constexpr double kGoalMs = 25;
constexpr int kBootFrames = 90;  // booted, the boot screen gone

std::unique_ptr<engine::App> BootedApp(const std::filesystem::path& assets, const std::string& data) {
  std::vector<std::string> arguments{"--headless",   "--fixed-step",  "1/60",       "--window", "1080x1920",
                                     "--assets-dir", assets.string(), "--data-dir", data};
  auto app = std::make_unique<engine::App>(GameIdentity(), engine::LaunchOptions::Parse(arguments, GameFlags()));
  app->Start();
  return app;
}

void BM_StudioEncoreTab(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  TempFolder folder;
  std::unique_ptr<engine::App> app = BootedApp(*assets, folder.Path());
  TikoGame* game = StartGame(*app);
  for (int frame = 0; frame < kBootFrames; ++frame) app->RunFrame();
  if (!game->booted) return state.SkipWithError("the boot failed");
  game->OpenBackstage();
  app->RunFrame();  // glyphs and pictures are made once per process

  using Clock = std::chrono::steady_clock;
  double total = 0;
  long long rebuilds = 0;
  for (auto _ : state) {
    app->GetScene().DestroyPending();  // the page before, replaced by the rebuild
    auto start = Clock::now();
    game->SwitchStudioCategory(3);
    game->canvas->UpdateCanvas();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    ++rebuilds;
  }
  state.counters["ms"] = total * 1000 / static_cast<double>(rebuilds);
  state.counters["goalMs"] = kGoalMs;
  app.reset();
  Bridge::Reset();
}
BENCHMARK(BM_StudioEncoreTab)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

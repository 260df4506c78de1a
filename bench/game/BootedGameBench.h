#pragma once
// The game booted headless at 1080 x 1920 on the generated assets, the boot screen gone, for the
// benchmarks that time a page rebuild to its first layout and mesh rebuild.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace tiko::bench {

inline std::unique_ptr<engine::App> BootedApp(const std::filesystem::path& assets, const std::string& data) {
  std::vector<std::string> arguments{"--headless",   "--fixed-step",  "1/60",       "--window", "1080x1920",
                                     "--assets-dir", assets.string(), "--data-dir", data};
  auto app = std::make_unique<engine::App>(GameIdentity(), engine::LaunchOptions::Parse(arguments, GameFlags()));
  app->Start();
  return app;
}

// Boots the game, runs `prepare` and one frame (glyphs and pictures are made once per process),
// then times `rebuild` with the canvas's layout and mesh rebuild; the counter "ms" is per rebuild.
inline void TimePageRebuild(benchmark::State& state, double goalMs, const std::function<void(TikoGame&)>& prepare,
                            const std::function<void(TikoGame&)>& rebuild) {
  constexpr int kBootFrames = 90;
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  TempFolder folder;
  std::unique_ptr<engine::App> app = BootedApp(*assets, folder.Path());
  TikoGame* game = StartGame(*app);
  for (int frame = 0; frame < kBootFrames; ++frame) app->RunFrame();
  if (!game->booted) return state.SkipWithError("the boot failed");
  prepare(*game);
  app->RunFrame();

  using Clock = std::chrono::steady_clock;
  double total = 0;
  long long rebuilds = 0;
  for (auto _ : state) {
    app->GetScene().DestroyPending();  // the page before, replaced by the rebuild
    auto start = Clock::now();
    rebuild(*game);
    game->canvas->UpdateCanvas();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    ++rebuilds;
  }
  state.counters["ms"] = total * 1000 / static_cast<double>(rebuilds);
  state.counters["goalMs"] = goalMs;
  app.reset();
  Bridge::Reset();
}

}  // namespace tiko::bench

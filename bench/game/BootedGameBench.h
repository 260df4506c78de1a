#pragma once
// The game booted headless at 1080 x 1920 on the generated assets, the boot screen gone, for the
// benchmarks that time a page rebuild to its first layout and mesh rebuild.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "BootedGame.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace tiko::bench {

// Boots the game, runs `prepare` and one frame (glyphs and pictures are made once per process),
// then times `rebuild` with the canvas's layout and mesh rebuild; the counter "ms" is per rebuild.
inline void TimePageRebuild(benchmark::State& state, double goalMs, const std::function<void(TikoGame&)>& prepare,
                            const std::function<void(TikoGame&)>& rebuild) {
  BootedGame booted;
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  engine::App* app = booted.app.get();
  TikoGame* game = booted.game;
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
}

}  // namespace tiko::bench

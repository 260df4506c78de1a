// The run's frame driver (the game's late step: focus, layout, frame report, shell, judging, the
// stage's draw submission and the live score) over a whole flawless headless play of the densest
// built-in hard chart at 120 Hz. The play is scripted at the lanes' strike points like the run
// tests. Printed: the 99th percentile of the driver's CPU time per frame; goal under 2 ms. Also the
// game-side frame (every update, late step, the canvases' layout and mesh rebuild; nothing is
// drawn, so no GPU wait) at p50 and p99, goal under 2.5 ms, and the HUD's own share of it: the
// canvases' layout and batch step, goal under 0.5 ms. The HUD's updates inside the driver are part
// of the driver's time.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../BenchClock.h"
#include "BenchMain.h"
#include "BootedGame.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "core/chart/ChartData.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "game/platform/Bridge.h"
#include "game/run/FlawlessPlayer.h"
#include "game/shell/GameStart.h"
#include "game/shell/LateOrder.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace {

using namespace tiko;
using Clock = std::chrono::steady_clock;

constexpr double kGoalMs = 2;
constexpr double kFrameGoalMs = 2.5;
constexpr double kHudGoalMs = 0.5;
constexpr int kHard = 2;

// Late steps just before and just after the game's: the time between them is the driver's.
struct DriverTimer : engine::Behaviour {
  Clock::time_point began;
  std::vector<double> milliseconds;
};

struct DriverStart : engine::Behaviour {
  DriverTimer* timer = nullptr;
  void LateUpdate() override { timer->began = Clock::now(); }
};

double Since(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

struct DriverEnd : engine::Behaviour {
  DriverTimer* timer = nullptr;
  TikoGame* game = nullptr;
  void LateUpdate() override {
    if (!game->playing || game->paused) return;
    timer->milliseconds.push_back(Since(timer->began));
  }
};

// After every late step: what follows until the frame's end is the canvases' layout and batch.
struct LateEnd : engine::Behaviour {
  Clock::time_point at;
  void LateUpdate() override { at = Clock::now(); }
};

// Notes per second of a built-in song's arcade hard chart; 0 when it cannot be read.
double HardDensity(const Song& song) {
  if (song.charts.size() != 3 || !song.packageRevision.empty()) return 0;
  auto text = engine::Resources::LoadText(song.charts[kHard]);
  if (!text) return 0;
  ChartData chart = JsonRead<ChartData>(*text);
  return chart.notes && chart.duration > 0 ? static_cast<double>(chart.notes->size()) / chart.duration : 0;
}

int DensestHardSong(const TikoGame& game) {
  int best = -1;
  double density = 0;
  for (std::size_t i = 0; i < game.catalog.songs.size(); ++i) {
    double d = HardDensity(game.catalog.songs[i]);
    if (d > density) density = d, best = static_cast<int>(i);
  }
  return best;
}

using bench::Percentile;

bool SelectDensestHard(TikoGame& game, std::string& song) {
  game.songIndex = DensestHardSong(game);
  if (game.songIndex < 0) return false;
  song = game.catalog.songs[static_cast<std::size_t>(game.songIndex)].id;
  game.difficulty = kHard;
  game.profile->arcadeMode = true;
  return true;
}

void RunDriverFrame(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) {
    state.SkipWithError("no built assets folder beside the program");
    return;
  }
  std::vector<double> samples, frames, canvases;
  std::string song;
  int misses = 0, offPerfect = 0;
  for (auto _ : state) {
    TempFolder folder;
    auto app = std::make_unique<engine::App>(
        GameIdentity(), engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/120", "--window", "270x480",
                                                      "--assets-dir", assets->string(), "--data-dir", folder.Path()},
                                                     GameFlags()));
    app->Start();
    TikoGame* game = StartGame(*app);
    for (int i = 0; i < 3; ++i) app->RunFrame();
    app->SetRenderFrameInterval(1000000);  // the driver's cost, not the software rasteriser's
    if (!SelectDensestHard(*game, song)) {
      state.SkipWithError("no built-in hard chart");
      break;
    }
    engine::Object* probe = engine::Object::Create("Driver timer");
    auto* timer = probe->AddComponent<DriverTimer>();
    auto* start = probe->AddComponent<DriverStart>();
    auto* end = probe->AddComponent<DriverEnd>();
    start->timer = end->timer = timer;
    end->game = game;
    start->SetLateOrder(LateOrder::Game - 1);
    end->SetLateOrder(LateOrder::Game + 1);
    auto* last = probe->AddComponent<LateEnd>();
    last->SetLateOrder(LateOrder::MenuStudio + 1);
    game->RequestSelectedStart(false, false);
    for (int i = 0; i < 600 && !game->playing; ++i) app->RunFrame();
    if (!game->playing) {
      state.SkipWithError("the run did not start");
      break;
    }
    app->SetRenderFrameInterval(1000000);
    test::FlawlessPlayer{*app, *game}.Notes();
    for (int i = 0; i < 400 * 120 && game->playing; ++i) {
      std::size_t driven = timer->milliseconds.size();
      Clock::time_point began = Clock::now();
      app->RunFrame();
      if (timer->milliseconds.size() == driven) continue;  // not a playing frame
      frames.push_back(Since(began));
      canvases.push_back(Since(last->at));
    }
    misses = game->session ? game->session->Misses() : -1;
    offPerfect = game->perfectCount + game->goodCount;
    samples.insert(samples.end(), timer->milliseconds.begin(), timer->milliseconds.end());
    app.reset();
    Bridge::Reset();
  }
  double p99 = Percentile(samples, 0.99);
  std::printf("run driver on %s hard: %zu frames, p99 %.3f ms (goal under %.1f ms); %d misses, %d below PerfectPlus\n",
              song.c_str(), samples.size(), p99, kGoalMs, misses, offPerfect);
  double frameP99 = Percentile(frames, 0.99), hudP99 = Percentile(canvases, 0.99);
  std::printf(
      "game-side frame: p50 %.3f ms, p99 %.3f ms (goal under %.1f ms); HUD canvas step p50 %.3f ms, p99 "
      "%.3f ms (goal under %.1f ms), %.0f %% of the p99 frame\n",
      Percentile(frames, 0.5), frameP99, kFrameGoalMs, Percentile(canvases, 0.5), hudP99, kHudGoalMs,
      frameP99 > 0 ? 100 * hudP99 / frameP99 : 0.0);
  state.counters["frameP50ms"] = Percentile(frames, 0.5);
  state.counters["frameP99ms"] = frameP99;
  state.counters["hudP99ms"] = hudP99;
  state.counters["p99ms"] = p99;
  state.counters["p50ms"] = Percentile(samples, 0.5);
  state.counters["frames"] = static_cast<double>(samples.size());
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(RunDriverFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same play with every frame drawn (the software rasteriser at 270 x 480): the worst frame's
// main-thread CPU time against the 99th percentile, goal at most 3 times, so that no frame
// hitches, say on the first use of a shader or a material.
void DrawnPlayFrames(benchmark::State& state) {
  std::vector<double> frames;
  long long worstAt = 0;
  for (auto _ : state) {
    bench::BootedGame booted("270x480", {}, true, "1/120");
    if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
    engine::App& app = *booted.app;
    TikoGame& game = *booted.game;
    std::string song;
    if (!SelectDensestHard(game, song)) return state.SkipWithError("no built-in hard chart");
    game.RequestSelectedStart(false, false);
    for (int i = 0; i < 600 && !game.playing; ++i) app.RunFrame();
    if (!game.playing) return state.SkipWithError("the run did not start");
    test::FlawlessPlayer{app, game}.Notes();
    double worst = 0;
    for (int i = 0; i < 400 * 120 && game.playing; ++i) {
      double start = bench::ThreadCpuMs();
      app.RunFrame();
      frames.push_back(bench::ThreadCpuMs() - start);
      if (frames.back() > worst) worst = frames.back(), worstAt = i;
    }
  }
  const double p99 = bench::Percentile(frames, 0.99), worst = bench::Percentile(frames, 1.0);
  std::printf("drawn play: %zu frames, p99 %.2f ms, worst %.2f ms (frame %lld), worst/p99 %.2f (goal at most 3)\n",
              frames.size(), p99, worst, worstAt, p99 > 0 ? worst / p99 : 0.0);
  state.counters["p99ms"] = p99;
  state.counters["worstMs"] = worst;
  state.counters["worstOverP99"] = p99 > 0 ? worst / p99 : 0.0;
  state.counters["goalRatio"] = 3;
}
BENCHMARK(DrawnPlayFrames)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

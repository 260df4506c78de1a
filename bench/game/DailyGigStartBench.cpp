// From the gig lobby's start to the first playing frame, with the six built-in stems of the day's
// trio decoded on the workers (headless, real clock; goal here: under 1.5 s). Each iteration starts
// a fresh app in a fresh data folder, so no stem is decoded before the start.

#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "BootedGame.h"
#include "game/shell/TikoGame.h"

namespace {

void DailyGigStart(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      tiko::bench::BootedGame booted("270x480", {}, false);
      if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
      tiko::TikoGame* game = booted.game;
      game->DailyGigLobbyScreen();
      booted.app->RunFrame();
      state.ResumeTiming();
      game->StartLobbyGig();
      for (int i = 0; i < 100000 && !game->playing && (game->preparing || i == 0); ++i) booted.app->RunFrame();
      state.PauseTiming();
      if (!game->playing) state.SkipWithError("the gig did not start");
    }
    state.ResumeTiming();
  }
  state.counters["goal_ms"] = 1500;
}
BENCHMARK(DailyGigStart)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

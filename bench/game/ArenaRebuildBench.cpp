// The Live-Arena frame that rebuilds the page for a newly arrived state, on the booted game headless
// at 1080 x 1920, with the ticker unfolded on 50 events: the frame's comparison and the whole build,
// then the canvas layout and mesh rebuild. The time column is ms per rebuild. Goal: under 12 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "BenchMain.h"
#include "BootedGame.h"
#include "core/online/ArenaState.h"
#include "engine/ui/Canvas.h"
#include "game/online/TikoArenaClient.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 12;

ArenaState TickerState() {
  ArenaState state;
  state.ok = true;
  state.radio.now = "Ketra Lom";
  state.radio.next = "Weite";
  state.watchtime = {.available = true, .hours = 1234.5, .radioHours = 321.25};
  for (int i = 0; i < 50; ++i)
    state.feed.push_back({.alias = "Spieler_" + std::to_string(i),
                          .title = "Song " + std::to_string(i),
                          .kind = i % 3 == 0   ? "wish"
                                  : i % 3 == 1 ? "bounty"
                                               : "result",
                          .medal = "Gold",
                          .mode = i % 2 == 0 ? "radio" : "arcade",
                          .score = 48211 + i,
                          .accuracy = 96.4,
                          .seconds = 754});
  return state;
}

void BM_ArenaRebuild(benchmark::State& state) {
  bench::BootedGame booted;
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  TikoGame& game = *booted.game;
  game.OpenArena();
  if (!game.ArenaOpen()) return state.SkipWithError("the arena did not open");
  game.arenaSection = 2;
  const ArenaState ticker = TickerState();
  auto rebuild = [&] {
    game.arenaClient->State = std::make_shared<const ArenaState>(ticker);  // a new state object
    auto start = std::chrono::steady_clock::now();
    game.UpdateArena();
    game.canvas->UpdateCanvas();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  rebuild();  // glyphs are made once per process
  double seconds = 0;
  long long rebuilds = 0;
  for (auto _ : state) {
    booted.app->GetScene().DestroyPending();
    double s = rebuild();
    state.SetIterationTime(s);
    seconds += s;
    ++rebuilds;
  }
  state.counters["ms"] = seconds * 1000 / static_cast<double>(rebuilds);
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_ArenaRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

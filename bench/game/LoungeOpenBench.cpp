// The lounge's opening frame on the booted game, headless at 1080 x 1920: the chart's beats and
// the lyrics read, the stage's menu presentation, the page built to its first layout and mesh
// rebuild. The game runs on real time as on a device, so the stems decode on workers afterwards. The time column is ms
// per opening. Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchMain.h"
#include "BootedGame.h"
#include "engine/ui/Canvas.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 10;

void BM_LoungeOpen(benchmark::State& state) {
  bench::BootedGame booted("1080x1920", {}, false);
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  TikoGame& game = *booted.game;
  auto open = [&] {
    game.profile->loungeNextWalletUtc = 0;
    auto start = std::chrono::steady_clock::now();
    game.OpenLiveLounge(false);
    game.canvas->UpdateCanvas();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  open();  // glyphs and pictures are made once per process
  double seconds = 0;
  long long openings = 0;
  for (auto _ : state) {
    game.CloseLiveLoungeSilently();
    booted.app->GetScene().DestroyPending();
    double s = open();
    if (!game.LoungeOpen()) return state.SkipWithError("the lounge did not open");
    state.SetIterationTime(s);
    seconds += s;
    ++openings;
  }
  state.counters["ms"] = seconds * 1000 / static_cast<double>(openings);
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_LoungeOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

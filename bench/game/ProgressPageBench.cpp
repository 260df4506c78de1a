// The progress page rebuilt on the booted game with the demo catalog, headless at 1080 x 1920, to
// its first layout and mesh rebuild: the "Season" tab (thirty tiers, two room pictures and the
// week card) and the "Rekorde" tab (a mastery row per song). The time column is ms per rebuild.
// Goal: under 20 ms each.
#include "BenchMain.h"
#include "BootedGameBench.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 20;

void OnTab(benchmark::State& state, int tab) {
  auto open = [tab](TikoGame& game) {
    game.progressTab = tab;
    game.ProgressScreen();
  };
  bench::TimePageRebuild(state, kGoalMs, open, open);
}

void BM_ProgressSeasonTab(benchmark::State& state) { OnTab(state, 3); }
void BM_ProgressRecordsTab(benchmark::State& state) { OnTab(state, 2); }
BENCHMARK(BM_ProgressSeasonTab)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ProgressRecordsTab)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

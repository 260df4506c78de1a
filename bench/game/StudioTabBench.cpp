// The studio's "Encore" tab rebuilt on the booted game, headless at 1080 x 1920: the encore and
// VIP rows, the finish rows and the stage list with its fifty level rows (SwitchStudioCategory(3)),
// then the canvas's layout and mesh rebuild. The time column is ms per rebuild. Goal: under 25 ms.
#include "BenchMain.h"
#include "BootedGameBench.h"

namespace {

using namespace tiko;

void BM_StudioEncoreTab(benchmark::State& state) {
  bench::TimePageRebuild(
      state, 25, [](TikoGame& game) { game.OpenBackstage(); }, [](TikoGame& game) { game.SwitchStudioCategory(3); });
}
BENCHMARK(BM_StudioEncoreTab)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

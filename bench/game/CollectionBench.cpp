// The collection page on the booted game, headless at 1080 x 1920, with the demo feed saved in the
// data folder (18 songs): Collection() to its first layout and mesh rebuild (the first build with
// cold covers is printed as coldMs), and the frame in which the list moves one card stride (270
// units): update, layout and mesh with one card rebinding. Goals: under 12 ms and under 2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchMain.h"
#include "BootedGame.h"
#include "base/Files.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/library/SavedCatalog.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoVirtualCollection.h"

namespace {

using namespace tiko;
using Clock = std::chrono::steady_clock;

constexpr double kOpenGoalMs = 12, kStrideGoalMs = 2;
constexpr float kStride = 270;

// The game booted on the demo feed as a refresh would have saved it.
std::unique_ptr<bench::BootedGame> Boot() {
  return std::make_unique<bench::BootedGame>("1080x1920", [](const std::string& data) {
    const std::string feed = ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + kFeedAddress, kCatalogFileLimit);
    AtomicCatalogWrite(FeedPath(data), feed, false);
  });
}

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_CollectionOpen(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  auto booted = Boot();
  TikoGame* game = booted->game;
  if (!game->booted) return state.SkipWithError("the boot failed");
  auto start = Clock::now();
  game->Collection();
  game->canvas->UpdateCanvas();
  const double cold = Seconds(start);
  double total = 0;
  long long builds = 0;
  for (auto _ : state) {
    booted->app->GetScene().DestroyPending();
    start = Clock::now();
    game->Collection();
    game->canvas->UpdateCanvas();
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
    ++builds;
  }
  state.counters["songs"] = static_cast<double>(game->catalog.songs.size());
  state.counters["coldMs"] = cold * 1000;
  state.counters["ms"] = total * 1000 / static_cast<double>(builds);
  state.counters["goalMs"] = kOpenGoalMs;
  booted.reset();
  Bridge::Reset();
}
BENCHMARK(BM_CollectionOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_CollectionStride(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) return state.SkipWithError("no built assets folder beside the program");
  auto booted = Boot();
  TikoGame* game = booted->game;
  if (!game->booted) return state.SkipWithError("the boot failed");
  game->Collection();
  booted->app->RunFrame();
  engine::RectTransform& content = *engine::RectTransform::Of(game->virtualCollection->Owner());
  double total = 0;
  long long frames = 0;
  float direction = 1;
  for (auto _ : state) {
    // Down one stride and back, so every frame rebinds one card.
    const engine::Vector2 at = content.AnchoredPosition();
    if (at.y + direction * kStride < 0 || at.y > kStride * 4) direction = -direction;
    auto start = Clock::now();
    content.SetAnchoredPosition({at.x, at.y + direction * kStride});
    game->virtualCollection->Refresh();
    game->canvas->UpdateCanvas();
    const double seconds = Seconds(start);
    state.SetIterationTime(seconds);
    total += seconds;
    ++frames;
  }
  state.counters["ms"] = total * 1000 / static_cast<double>(frames);
  state.counters["goalMs"] = kStrideGoalMs;
  booted.reset();
  Bridge::Reset();
}
BENCHMARK(BM_CollectionStride)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

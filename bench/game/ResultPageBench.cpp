// The result page of a flawless Diamond run on the booted game, headless at 1080 x 1920: the page
// build (ResultScreen), the reward motion's first state (t = 0), the late steps (composition and
// studio pass) and the canvas's layout and mesh rebuild, as the first frame of the page runs them.
// The time column is ms per page. Goal: under 8 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/ui/Canvas.h"
#include "game/platform/Bridge.h"
#include "game/results/TikoRewardMotion.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 8;

TikoRun DiamondRun(TikoGame& game) {
  TikoRun run;
  run.id = "0123456789abcdef0123456789abcdef";
  run.song = "ketra-lom";
  run.title = "Ketra Lom";
  run.key = game.ScoreKey("ketra-lom", 0);
  run.score = run.maxScore = 123456;
  run.combo = 134;
  run.accuracy = 100;
  run.perfectPlus = 134;
  run.medal = 4;
  run.artistWon = true;
  run.vEarned = 40;
  run.xp = 420;
  return run;
}

void BM_ResultPage(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) {
    state.SkipWithError("no built assets folder beside the program");
    return;
  }
  TempFolder folder;
  auto app = std::make_unique<engine::App>(
      GameIdentity(), engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "1080x1920",
                                                    "--assets-dir", assets->string(), "--data-dir", folder.Path()},
                                                   GameFlags()));
  app->Start();
  TikoGame* game = StartGame(*app);
  for (int i = 0; i < 90; ++i) app->RunFrame();  // booted, the boot screen gone
  if (!game->booted) {
    state.SkipWithError("the boot failed");
    return;
  }
  game->lastRun = DiamondRun(*game);
  game->previousXp = game->profile->xp;

  using Clock = std::chrono::steady_clock;
  auto buildPage = [&] {
    auto start = Clock::now();
    game->resultSeen = false;  // each build reveals anew, from t = 0
    game->ResultScreen();
    game->rewardMotion->Apply(0);
    app->GetScene().RunLateUpdate();
    game->canvas->UpdateCanvas();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // Glyphs are rasterised and pictures loaded once per process: warm both.
  buildPage();
  app->RunFrame();
  if (game->shellPage != "result" || game->rewardMotion == nullptr) {
    state.SkipWithError("no result page");
    return;
  }
  double seconds = 0;
  long long pages = 0;
  for (auto _ : state) {
    app->GetScene().DestroyPending();  // the page before, replaced by the build
    double s = buildPage();
    state.SetIterationTime(s);
    seconds += s;
    ++pages;
  }
  state.counters["ms"] = seconds * 1000 / static_cast<double>(pages);
  state.counters["goalMs"] = kGoalMs;
  app.reset();
  Bridge::Reset();
}
BENCHMARK(BM_ResultPage)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

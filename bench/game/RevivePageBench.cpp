// The frame that brings up the revive page after a knock-out, on the real game headless at
// 1080 × 1920: the stage still (one camera render at a third of the screen and two halving
// copies), the page build and the first reveal step, then the frame's layout and drawing. The
// time column is ms per frame. Goal: under 10 ms.
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "base/TempFolder.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 10;

void BM_RevivePageFrame(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  if (!assets) {
    state.SkipWithError("no built assets folder beside the program");
    return;
  }
  TempFolder data;
  engine::App app(GameIdentity(),
                  engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/120", "--window", "1080x1920",
                                                "--assets-dir", assets->string(), "--data-dir", data.Path()},
                                               GameFlags()));
  app.Start();
  TikoGame* game = StartGame(app);
  for (int i = 0; i < 3; ++i) app.RunFrame();
  app.SetRenderFrameInterval(1000000);
  for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
    if (game->catalog.songs[i].id == "ketra-lom") game->songIndex = static_cast<int>(i);
  game->profile->arcadeMode = true;
  // Past the first steps, so the first unplayed note knocks the run out.
  game->profile->records.push_back(TikoRecord{.key = "nakvedo:easy:r1:score-5", .score = 1});
  game->RequestSelectedStart(false, false);
  for (int i = 0; i < 120 * 30 && !(game->session && game->session->KnockedOut()); ++i) app.RunFrame();
  for (int i = 0; i < 120 * 5 && game->failureTransition; ++i) app.RunFrame();
  if (game->shellPage != "revive") {
    state.SkipWithError("the run did not reach the revive page");
    return;
  }
  app.SetRenderFrameInterval(1);
  for (auto _ : state) {
    game->ShowRevive(true);
    app.RunFrame();
  }
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_RevivePageFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

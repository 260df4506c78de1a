// The home frame in which a scripted swipe lands on the next song, headless at 1080 x 1920: the
// carousel's last spring step, the hero refresh with its three covers, the stage's artwork and
// menu beats and the preview start, then layout and mesh rebuild (drawing is not timed). Swipes go left and right
// between two songs, so every cache is warm. Main-thread ms of that one frame. Goal: under 8 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchClock.h"
#include "BenchMain.h"
#include "BootedGame.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 8;
constexpr int kBootFrames = 90;     // booted, the boot screen gone
constexpr int kSpringFrames = 240;  // far more than a spring takes

engine::Vector2 CoverCentre(TikoGame& game) {
  engine::Object* cover = game.menu->Owner().FindDeep("Hero cover");
  auto& r = *engine::RectTransform::Of(*cover);
  engine::Vector3 w = r.LocalToWorld(r.GetRect().Center());
  return {w.x, w.y};
}

// One quick sideways finger (left for the next song, right for the previous).
void ScriptSwipe(engine::App& app, engine::Vector2 at, float direction) {
  double now = engine::Time::RealTime();
  auto add = [&](engine::InputKind kind, float dx, double after) {
    app.Script().Add({.kind = kind, .finger = 2, .x = at.x + dx, .y = at.y, .timestamp = now + after});
  };
  add(engine::InputKind::TouchDown, 0, 0);
  for (int step = 1; step <= 4; ++step) add(engine::InputKind::TouchMove, direction * 60.0f * step, step / 60.0);
  add(engine::InputKind::TouchUp, direction * 240, 5 / 60.0);
}

struct Landing {
  double seconds = 0;  // wall time of the frame in which the song changed; 0 when none did
  double cpuMs = 0;    // the main thread's CPU time in that frame
};

// Runs the swipe and times the frame in which it lands.
Landing LandingFrame(engine::App& app, TikoGame& game, float direction) {
  using Clock = std::chrono::steady_clock;
  ScriptSwipe(app, CoverCentre(game), direction);
  int before = game.songIndex;
  for (int frame = 0; frame < kSpringFrames; ++frame) {
    auto start = Clock::now();
    double cpuStart = bench::ThreadCpuMs();
    app.RunFrame();
    Landing landing{std::chrono::duration<double>(Clock::now() - start).count(), bench::ThreadCpuMs() - cpuStart};
    if (game.songIndex != before) {
      for (int rest = 0; rest < 30; ++rest) app.RunFrame();  // the caption's reveal ends
      return landing;
    }
  }
  return {};
}

void BM_HeroSwipeLands(benchmark::State& state) {
  bench::BootedGame booted;
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  engine::App* app = booted.app.get();
  TikoGame* game = booted.game;
  app->SetRenderFrameInterval(1000000);  // the frame's own work is timed, not the drawing
  game->profile->tutorialSeen = true;
  game->profile->statsConsent = 2;  // answered, so the consent sheet does not cover home
  game->songIndex = 0;
  game->MainMenu();
  for (int frame = 0; frame < 30; ++frame) app->RunFrame();
  // Both songs once, so covers, beats and previews are loaded before timing.
  if (LandingFrame(*app, *game, -1).seconds == 0 || LandingFrame(*app, *game, 1).seconds == 0)
    return state.SkipWithError("a swipe changed no song");

  double total = 0;
  std::vector<double> cpuMs;
  float direction = -1;
  for (auto _ : state) {
    Landing landing = LandingFrame(*app, *game, direction);
    if (landing.seconds == 0) return state.SkipWithError("a swipe changed no song");
    state.SetIterationTime(landing.seconds);
    total += landing.seconds;
    cpuMs.push_back(landing.cpuMs);
    direction = -direction;
  }
  state.counters["ms"] = total * 1000 / static_cast<double>(cpuMs.size());
  state.counters["cpu_ms_median"] = bench::Median(cpuMs);
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_HeroSwipeLands)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

// The radio jam's frame CPU over 20 minutes of a headless jam on hard at 120 Hz, on the local mix
// (no server: the charts of the built-in songs feed the session), every note tapped on time so the
// jam runs on through its compactions. The whole frame is timed (the jam's update, the source's
// tick, the session, the stage and the HUD; drawing is skipped). Goal: p99 under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BootedGame.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "game/audio/TikoAudioClock.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 2;
constexpr double kJamMinutes = 20;

// Taps every note the session received at its time, stamped by the clock's mapping.
struct Tapper {
  engine::App& app;
  TikoGame& game;
  std::set<std::pair<double, int>> seen;
  std::int64_t finger = 1000;

  double RealAt(double s) const {
    double dsp = app.Audio().DspNow();
    const SongClock& clock = game.audioClock->Clock;
    return engine::Time::RealTime() + (s - clock.JudgementTime(dsp)) / clock.Rate();
  }
  void Schedule() {
    const RhythmSession& s = *game.session;
    for (int n = s.Count() - 1; n >= 0; --n) {
      if (!seen.insert({s.TimeAt(n), s.LaneAt(n)}).second) break;
      engine::Vector2 at = game.stage->StrikeScreenPoint(s.LaneAt(n));
      double down = RealAt(s.TimeAt(n));
      const std::string& kind = s.KindAt(n);
      double up = RhythmSession::IsHold(kind) ? RealAt(s.EndAt(n)) + 0.02 : down + 0.03;
      app.Script().Add(
          {.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
      if (kind == "swipe" || kind == "hold_swipe") {
        const int d = s.DirectionAt(n);
        const float lane = game.stage->BoardPixels() * 0.25f;
        const float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
        const double when = kind == "swipe" ? down : RealAt(s.EndAt(n));
        app.Script().Add({.kind = engine::InputKind::TouchMove,
                          .finger = finger,
                          .x = at.x + dx * lane,
                          .y = at.y + dy * lane,
                          .timestamp = when});
        up = when + 0.02;
      }
      app.Script().Add({.kind = engine::InputKind::TouchUp, .finger = finger, .x = at.x, .y = at.y, .timestamp = up});
      ++finger;
    }
  }
};

void BM_RadioJamFrame(benchmark::State& state) {
  bench::BootedGame booted("270x480", {}, true, "1/120");
  if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
  TikoGame& game = *booted.game;
  engine::App& app = *booted.app;
  app.SetRenderFrameInterval(1 << 20);
  for (auto _ : state) {
    game.difficulty = 2;
    game.radioStemsNow = true;  // the fixed step outruns decodes on the workers
    game.BeginRadio(true);
    for (int i = 0; i < 120 * 60 && !(game.radioActive && game.playing); ++i) app.RunFrame();
    if (!game.radioActive) return state.SkipWithError("the jam did not start");
    Tapper tapper{app, game};
    std::vector<double> frames;
    frames.reserve(static_cast<std::size_t>(kJamMinutes * 60 * 120));
    while (game.radioActive && game.audioClock->AudioNow() < kJamMinutes * 60) {
      if (!game.paused) tapper.Schedule();
      auto start = std::chrono::steady_clock::now();
      app.RunFrame();
      frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (game.paused && game.liveRadio && game.liveRadio->Ahead() > 2) game.TogglePause();
    }
    if (!game.radioActive) {
      state.counters["endedAtS"] = game.lastRun ? game.lastRun->radioSeconds : -1;
      return state.SkipWithError("the jam ended early (a miss)");
    }
    std::sort(frames.begin(), frames.end());
    state.counters["p99Ms"] = frames[frames.size() * 99 / 100];
    state.counters["medianMs"] = frames[frames.size() / 2];
    state.counters["frames"] = static_cast<double>(frames.size());
    game.StopGameplay();
  }
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_RadioJamFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

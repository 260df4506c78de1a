// The radio jam's frame CPU over 20 minutes of a headless jam on hard at 120 Hz, on the local mix
// (no server: the charts of the built-in songs feed the session), every note played on time so the
// jam runs on through its compactions. The whole frame is timed (the jam's update, the source's
// tick, the session, the stage and the HUD; drawing is skipped), as the main thread's CPU time and
// as wall time. Goal: p99 under 2 ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BenchMain.h"
#include "BootedGame.h"
#include "core/session/RhythmSession.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/FlawlessPlayer.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kGoalMs = 2;
constexpr double kJamMinutes = 20;

// Plays every note the session received at its time (taps, holds, swipes and slides followed
// along their paths), each on a finger of its own.
struct Player {
  test::FlawlessPlayer flawless;
  std::set<std::pair<double, int>> seen;
  std::int64_t finger = 1000;

  void Schedule() {
    const RhythmSession& s = *flawless.game.session;
    for (int n = s.Count() - 1; n >= 0; --n) {
      if (!seen.insert({s.TimeAt(n), s.LaneAt(n)}).second) break;
      flawless.Gesture(n, s.TimeAt(n), finger++);
    }
  }
};

// The main thread's own CPU time: on a loaded machine the wall clock also counts other programs.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double Percentile(std::vector<double>& values, int percent) {
  std::sort(values.begin(), values.end());
  return values[values.size() * static_cast<std::size_t>(percent) / 100];
}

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
    Player player{{app, game}};
    std::vector<double> wall, cpu;
    wall.reserve(static_cast<std::size_t>(kJamMinutes * 60 * 120));
    cpu.reserve(wall.capacity());
    while (game.radioActive && game.audioClock->AudioNow() < kJamMinutes * 60) {
      // The jam's display request (its frame rate) asks for every frame drawn again.
      app.SetRenderFrameInterval(1 << 20);
      if (!game.paused) player.Schedule();
      const auto start = std::chrono::steady_clock::now();
      const double startCpu = ThreadCpuMs();
      app.RunFrame();
      cpu.push_back(ThreadCpuMs() - startCpu);
      wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      if (game.paused && game.liveRadio && game.liveRadio->Ahead() > 2) game.TogglePause();
    }
    if (!game.radioActive) {
      state.counters["endedAtS"] = game.lastRun ? game.lastRun->radioSeconds : -1;
      return state.SkipWithError("the jam ended early (a miss)");
    }
    state.counters["p99CpuMs"] = Percentile(cpu, 99);
    state.counters["medianCpuMs"] = Percentile(cpu, 50);
    state.counters["p99WallMs"] = Percentile(wall, 99);
    state.counters["frames"] = static_cast<double>(cpu.size());
    game.StopGameplay();
  }
  state.counters["goalMs"] = kGoalMs;
}
BENCHMARK(BM_RadioJamFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

// Start-up headless at 1080 x 1920 with the demo content, each iteration a fresh app in a fresh
// data folder: from the app's construction to its first shown frame (the boot screen; goal
// 150 ms), the frame after it in which the boot builds every service behind the boot screen, and
// construction to home taking touches (the game booted and enabled; goal 1 s). Printed as medians
// of wall time and of the main thread's CPU time (which a loaded machine disturbs little).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "../BenchClock.h"
#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace {

using Clock = std::chrono::steady_clock;
using tiko::bench::Median;
using tiko::bench::ThreadCpuMs;

constexpr double kFirstFrameGoalMs = 150;
constexpr double kHomeGoalMs = 1000;

struct Moment {
  double wallMs = 0, cpuMs = 0;
};

struct Marks {
  Clock::time_point wall = Clock::now();
  double cpu = ThreadCpuMs();
  Moment Since() const {
    return {std::chrono::duration<double, std::milli>(Clock::now() - wall).count(), ThreadCpuMs() - cpu};
  }
};

struct Samples {
  std::vector<double> wall, cpu;
  void Add(Moment m) {
    wall.push_back(m.wallMs);
    cpu.push_back(m.cpuMs);
  }
  void Print(const char* what, double goalMs) const {
    std::printf("%-34s %8.1f ms wall, %8.1f ms CPU", what, Median(wall), Median(cpu));
    if (goalMs > 0) std::printf("  (goal %.0f ms)", goalMs);
    std::printf("\n");
  }
};

void Boot(benchmark::State& state) {
  auto assets = engine::Resources::FolderBesideProgram();
  Samples first, building, home;
  for (auto _ : state) {
    tiko::TempFolder folder;
    Marks start;
    auto app = std::make_unique<engine::App>(
        tiko::GameIdentity(),
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "1080x1920", "--assets-dir",
                                      assets ? assets->string() : std::string("assets"), "--data-dir", folder.Path()},
                                     tiko::GameFlags()));
    app->Start();
    tiko::TikoGame* game = tiko::StartGame(*app);
    app->RunFrame();  // the boot screen is presented
    first.Add(start.Since());
    Marks boot;
    app->RunFrame();  // everything is built behind the boot screen
    building.Add(boot.Since());
    if (!game->booted || !game->Enabled()) state.SkipWithError("the boot failed");
    home.Add(start.Since());
    state.PauseTiming();
    app.reset();
    tiko::Bridge::Reset();
    state.ResumeTiming();
  }
  first.Print("construction to first shown frame", kFirstFrameGoalMs);
  building.Print("the boot frame", 0);
  home.Print("construction to home taking touches", kHomeGoalMs);
  state.counters["firstFrameMs"] = Median(first.wall);
  state.counters["firstFrameCpuMs"] = Median(first.cpu);
  state.counters["firstFrameGoalMs"] = kFirstFrameGoalMs;
  state.counters["bootFrameMs"] = Median(building.wall);
  state.counters["homeMs"] = Median(home.wall);
  state.counters["homeGoalMs"] = kHomeGoalMs;
}
BENCHMARK(Boot)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

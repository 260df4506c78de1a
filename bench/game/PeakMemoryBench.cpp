// The program's peak resident memory (VmHWM), headless at 1080 x 1920 with the demo content: from
// start to home (booted, the boot screen gone; goal 200 MiB), then through a whole flawless play
// of a song on normal at 120 Hz and back to its result (goal 280 MiB). Beside each: what is
// resident at that moment, the heap in use (malloc's own count) and the mapped files and GPU
// memory of the software rasteriser, so the figures say what holds the memory. The software GL
// driver (Mesa's llvmpipe, which a phone does not have) is told apart where it can be: the pages
// of its libraries (LLVM among them) are counted from /proc/self/smaps; its heap (textures and
// screen-sized targets in CPU memory, compiled shaders) is inside the heap figure, and heaptrack
// shows it as allocations from swrast_dri.so.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "BenchMain.h"
#include "BootedGame.h"
#include "game/run/FlawlessPlayer.h"
#include "game/shell/TikoGame.h"

namespace {

using namespace tiko;

constexpr double kBootGoalMiB = 200;
constexpr double kSongGoalMiB = 280;

// A "Name:  value kB" line of /proc/self/status, in MiB.
double StatusMiB(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with(name + ":")) return std::stod(line.substr(name.size() + 1)) / 1024.0;
  return 0;
}

// The resident pages of the GL driver's own libraries, in MiB.
double DriverFilesMiB() {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool driver = false;
  double kib = 0;
  while (std::getline(smaps, line)) {
    if (line.starts_with("Rss:")) {
      if (driver) kib += std::stod(line.substr(4));
    } else if (std::size_t space = line.find(' '); space != std::string::npos && line.find('-') < space) {
      driver = line.find("/dri/") != std::string::npos || line.find("libLLVM") != std::string::npos ||
               line.find("libgallium") != std::string::npos;
    }
  }
  return kib / 1024.0;
}

struct Reading {
  double peak = 0, resident = 0, anonymous = 0, files = 0, driverFiles = 0, heap = 0;
};

Reading Read() {
  struct mallinfo2 heap = mallinfo2();
  return {StatusMiB("VmHWM"),   StatusMiB("VmRSS"), StatusMiB("RssAnon"),
          StatusMiB("RssFile"), DriverFilesMiB(),   static_cast<double>(heap.uordblks + heap.hblkhd) / 1048576.0};
}

void Print(const char* what, const Reading& r, double goal) {
  std::printf(
      "%-22s peak %6.1f MiB (goal %.0f MiB); now resident %6.1f MiB: %6.1f anonymous, %6.1f files (%5.1f of them "
      "the GL driver's libraries); heap %6.1f MiB\n",
      what, r.peak, goal, r.resident, r.anonymous, r.files, r.driverFiles, r.heap);
}

void PeakMemory(benchmark::State& state) {
  for (auto _ : state) {
    bench::BootedGame booted("1080x1920", {}, true, "1/120");
    if (!booted.error.empty()) return state.SkipWithError(booted.error.c_str());
    Reading home = Read();
    TikoGame& game = *booted.game;
    engine::App& app = *booted.app;
    app.SetRenderFrameInterval(30);  // drawn now and then: what drawing holds counts
    game.songIndex = 0;
    game.difficulty = 1;
    game.RequestSelectedStart(false, false);
    for (int i = 0; i < 1200 && !game.playing; ++i) app.RunFrame();
    if (!game.playing) return state.SkipWithError("the run did not start");
    test::FlawlessPlayer{app, game}.Notes();
    for (int i = 0; i < 400 * 120 && game.playing; ++i) app.RunFrame();
    for (int i = 0; i < 240; ++i) app.RunFrame();  // the result page
    Reading song = Read();
    Print("start to home:", home, kBootGoalMiB);
    Print("a whole song:", song, kSongGoalMiB);
    state.counters["homePeakMiB"] = home.peak;
    state.counters["homeGoalMiB"] = kBootGoalMiB;
    state.counters["songPeakMiB"] = song.peak;
    state.counters["songGoalMiB"] = kSongGoalMiB;
  }
}
BENCHMARK(PeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

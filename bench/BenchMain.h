#pragma once
// The main of the benchmarks that run frames: Google Benchmark's own main, except that a stop
// signal (SIGTERM, SIGINT) ends the program at the next frame, which throws StopRequested; the
// running benchmark's objects are torn down on the way out and the rest do not run.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/app/StopSignal.h"

namespace tiko::bench {

inline int Main(int argc, char** argv) {
  engine::StopSignal::Install();
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  int code = 0;
  try {
    ::benchmark::RunSpecifiedBenchmarks();
  } catch (const engine::StopRequested& stop) {
    std::fprintf(stderr, "%s: the remaining benchmarks do not run.\n", stop.what());
    code = stop.ExitCode();
  }
  ::benchmark::Shutdown();
  return code;
}

}  // namespace tiko::bench

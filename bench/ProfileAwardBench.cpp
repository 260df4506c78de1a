// Crediting a song run into a heavy profile, snapshot and save included: what a frame that ends a
// run pays on the main thread.

#include <benchmark/benchmark.h>

#include <string>

#include "HeavyProfile.h"
#include "base/TempFolder.h"
#include "profile/TikoProfile.h"

namespace {

using tiko::TikoProfile;
using tiko::TikoRun;

// The id grows with number, so no two runs share one, while songs repeat after 250: runs 0 and 250
// both play song-0. The key matches a record that FillHeavyProfile made for that song, whose score
// is at most 901,993, below the 905,000 here.
TikoRun NextRun(long number) {
  TikoRun run;
  run.id = "run-" + std::to_string(number);
  run.song = "song-" + std::to_string(number % 250);
  run.key = run.song + ":hard:r1:score-5";
  run.date = "2026-11-18T12:00:00.0000000Z";
  run.genreId = "pop";
  run.difficulty = 2;
  run.accuracy = 91.5;
  run.maxScore = 1000000;
  run.score = 905000;
  run.combo = 300;
  run.perfect = 280;
  run.good = 20;
  run.misses = 1;
  return run;
}

void BM_AwardIntoHeavyProfile(benchmark::State& state) {
  // Declared before the profile so that the folder outlives it.
  tiko::TempFolder folder;
  TikoProfile profile(folder.Path());
  tiko::bench::FillHeavyProfile(profile);
  profile.Save();
  long number = 0;
  tiko::bench::SaveTimes times;
  for (auto _ : state) {
    // Built outside Measure, so main_ms covers the award alone.
    TikoRun run = NextRun(number++);
    times.Measure(state, [&] { benchmark::DoNotOptimize(profile.Award(run, true)); });
  }
  times.Report(state);
  // Read after the loop, so the sizes include whatever the awards added.
  state.counters["records"] = static_cast<double>(profile.records.size());
  state.counters["ledger"] = static_cast<double>(profile.rewards.size());
}
BENCHMARK(BM_AwardIntoHeavyProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

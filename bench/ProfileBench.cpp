// Saving a heavy profile, and marking the once-ledger at growing sizes.

#include <benchmark/benchmark.h>

#include <string>

#include "HeavyProfile.h"
#include "base/Files.h"
#include "base/TempFolder.h"
#include "profile/TikoProfile.h"

namespace {

using tiko::TikoProfile;

// The time Save holds the calling thread (main_ms, beside its goal) and the flush to the disk that
// runs behind it (flush_ms). Saves come seconds apart in play, so each one starts with the flush of
// the one before finished.
void BM_SaveHeavyProfile(benchmark::State& state) {
  tiko::TempFolder folder;
  TikoProfile profile(folder.Path());
  tiko::bench::FillHeavyProfile(profile);
  profile.Save();
  tiko::bench::SaveTimes times;
  for (auto _ : state) times.Measure(state, [&] { profile.Save(); });
  times.Report(state);
  state.counters["file_kb"] = static_cast<double>(tiko::FileLength(profile.PathName())) / 1024.0;
}
BENCHMARK(BM_SaveHeavyProfile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Saves faster than the disk flushes: each one waits for the flush of the one before.
void BM_SaveHeavyProfileBackToBack(benchmark::State& state) {
  tiko::TempFolder folder;
  TikoProfile profile(folder.Path());
  tiko::bench::FillHeavyProfile(profile);
  profile.Save();
  for (auto _ : state) profile.Save();
  TikoProfile::FinishSaves();
}
BENCHMARK(BM_SaveHeavyProfileBackToBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new key and a known key against ledgers of growing size: the time must not grow with it.
void BM_MarkLedger(benchmark::State& state) {
  TikoProfile profile("/unused");
  for (std::int64_t i = 0; i < state.range(0); ++i) profile.rewards.push_back("v:level:" + std::to_string(i));
  profile.Marked("warm-up");
  std::int64_t next = state.range(0);
  for (auto _ : state) {
    benchmark::DoNotOptimize(profile.Mark("v:level:" + std::to_string(next++)));
    benchmark::DoNotOptimize(profile.Mark("v:level:0"));
  }
}
BENCHMARK(BM_MarkLedger)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();

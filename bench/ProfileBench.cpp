// Saving a heavy profile, and marking the once-ledger at growing sizes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/Files.h"
#include "profile/TikoProfile.h"

namespace {

using tiko::TikoProfile;

// A profile far beyond what years of play leave: 2,000 records, 500 runs, 10,000 ledger keys.
void FillHeavy(TikoProfile& profile) {
  for (int i = 0; i < 2000; ++i) {
    tiko::TikoRecord record;
    record.key = "song-" + std::to_string(i / 8) + ":hard:r" + std::to_string(i % 8) + ":score-5";
    record.score = 900000 + i;
    record.combo = 400 + i % 97;
    record.attempts = 1 + i % 13;
    record.flawless = i % 3;
    record.best_accuracy = 80.0 + (i % 2000) / 100.0;
    record.medal = i % 5;
    profile.records.push_back(record);
  }
  for (int i = 0; i < 500; ++i) {
    tiko::TikoRun run;
    run.id = std::string(24, 'a') + std::to_string(10000000 + i);
    run.song = "song-" + std::to_string(i % 250);
    run.date = "2026-02-03T04:05:06.1234567Z";
    run.key = run.song + ":hard:r1:score-5";
    run.vReason = "Gold +20 V · Level 7 +15 V";
    run.score = 812345 + i;
    run.accuracy = 93.125 + i / 1000.0;
    run.meanError = -0.00123 * (i % 7);
    profile.runs.push_back(run);
  }
  for (int i = 0; i < 10000; ++i) profile.rewards.push_back("v:medal:song-" + std::to_string(i) + ":hard:arcade:3");
}

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tiko-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void BM_SaveHeavyProfile(benchmark::State& state) {
  Folder folder;
  TikoProfile profile(folder.Path());
  FillHeavy(profile);
  profile.Save();
  for (auto _ : state) profile.Save();
  state.counters["file_kb"] = static_cast<double>(tiko::FileLength(profile.PathName())) / 1024.0;
}
BENCHMARK(BM_SaveHeavyProfile)->Unit(benchmark::kMillisecond);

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

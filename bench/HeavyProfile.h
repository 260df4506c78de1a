#pragma once
// A profile far beyond what years of play leave: 2,000 records, 500 runs, 10,000 ledger keys.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "BenchClock.h"
#include "profile/TikoProfile.h"

namespace tiko::bench {

inline void FillHeavyProfile(TikoProfile& profile) {
  for (int i = 0; i < 2000; ++i) {
    TikoRecord record;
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
    TikoRun run;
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

// Splits each timed save into the time it holds the calling thread (as wall and as the thread's CPU
// time, which other work on a loaded machine disturbs little) and the flush that finishes behind
// it; the flush is waited for outside the timing.
class SaveTimes {
 public:
  template <class Save>
  void Measure(benchmark::State& state, Save&& save) {
    auto start = Clock::now();
    double cpuStart = ThreadCpuMs();
    save();
    auto returned = Clock::now();
    mainCpuMs_ += ThreadCpuMs() - cpuStart;
    state.PauseTiming();
    TikoProfile::FinishSaves();
    flushMs_ += Milliseconds(Clock::now() - returned);
    state.ResumeTiming();
    mainMs_ += Milliseconds(returned - start);
  }
  void Report(benchmark::State& state) const {
    auto average = [&](double total) { return benchmark::Counter(total, benchmark::Counter::kAvgIterations); };
    state.counters["main_ms"] = average(mainMs_);
    state.counters["main_cpu_ms"] = average(mainCpuMs_);
    state.counters["goal_ms"] = kMainThreadGoalMs;
    state.counters["flush_ms"] = average(flushMs_);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr double kMainThreadGoalMs = 4;
  static double Milliseconds(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }
  double mainMs_ = 0;
  double mainCpuMs_ = 0;
  double flushMs_ = 0;
};

}  // namespace tiko::bench

// Radio charting must keep far ahead of the stream: ten minutes of a synthesized mix, fed in
// chunks as the live radio does, reported as samples per second and the multiple of real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/radio/RadioOnsets.h"

namespace {

std::vector<float> TenMinuteMix() {
  const int rate = tiko::RadioOnsets::Rate;
  std::vector<float> pcm(static_cast<std::size_t>(600) * rate);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    double t = static_cast<double>(i) / rate;
    double sinceKick = std::fmod(t, 0.5);
    double kick = 0.8 * std::exp(-sinceKick * 30) * std::sin(2 * std::numbers::pi * 60 * sinceKick);
    double lead = 0.2 * std::sin(2 * std::numbers::pi * (440 + 110 * std::floor(std::fmod(t, 8) / 2)) * t);
    pcm[i] = static_cast<float>(kick + lead) + noise(random);
  }
  return pcm;
}

void BM_RadioOnsetsTenMinutes(benchmark::State& state) {
  static const std::vector<float> pcm = TenMinuteMix();
  const int chunk = 2048;
  for (auto _ : state) {
    tiko::RadioOnsets onsets;
    onsets.SetDifficulty(3);
    for (std::size_t at = 0; at < pcm.size(); at += chunk) {
      int length = static_cast<int>(std::min<std::size_t>(chunk, pcm.size() - at));
      onsets.Feed(pcm.data() + at, length, static_cast<double>(at) / tiko::RadioOnsets::Rate);
      onsets.Ready.clear();
      onsets.Beats.clear();
    }
    benchmark::DoNotOptimize(onsets.Bpm());
  }
  double samples = static_cast<double>(pcm.size()) * static_cast<double>(state.iterations());
  state.counters["samples_per_s"] = benchmark::Counter(samples, benchmark::Counter::kIsRate);
  state.counters["x_realtime"] = benchmark::Counter(samples / tiko::RadioOnsets::Rate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RadioOnsetsTenMinutes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

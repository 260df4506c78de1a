// How steadily the DSP clock that every judgement reads moves against real time: the SDL output
// on SDL's dummy driver, its ReadClock taken every 0.5 ms for 20 s, a straight line fitted to
// dsp over real time by least squares, and the 99th percentile of the readings' distance from
// that line. Goal: 0.5 ms or less.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "BenchMain.h"
#include "engine/app/Time.h"
#include "engine/audio/AudioOutput.h"

namespace {

constexpr double kGoalMs = 0.5;
constexpr double kSeconds = 20;
constexpr auto kEvery = std::chrono::microseconds(500);

struct Line {
  double offset = 0, slope = 0;
};

Line Fit(const std::vector<engine::DspReading>& readings) {
  double n = static_cast<double>(readings.size()), real = 0, dsp = 0;
  for (const engine::DspReading& r : readings) {
    real += r.real;
    dsp += r.dsp;
  }
  real /= n;
  dsp /= n;
  double covariance = 0, variance = 0;
  for (const engine::DspReading& r : readings) {
    covariance += (r.real - real) * (r.dsp - dsp);
    variance += (r.real - real) * (r.real - real);
  }
  double slope = variance > 0 ? covariance / variance : 0;
  return {dsp - slope * real, slope};
}

double P99DistanceMs(const std::vector<engine::DspReading>& readings, const Line& line) {
  std::vector<double> distance;
  distance.reserve(readings.size());
  for (const engine::DspReading& r : readings)
    distance.push_back(std::abs(r.dsp - (line.offset + line.slope * r.real)));
  auto at = distance.begin() + static_cast<std::ptrdiff_t>(0.99 * static_cast<double>(distance.size() - 1));
  std::nth_element(distance.begin(), at, distance.end());
  return *at * 1000;
}

void BM_DspClockJitter(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine::Time::Reset();
  engine::SdlAudioOutput output;
  if (!output.IsOpen()) {
    state.SkipWithError(("no audio output: " + output.OpenError()).c_str());
    return;
  }
  std::vector<engine::DspReading> readings;
  readings.reserve(static_cast<std::size_t>(kSeconds / 0.0005) + 16);
  for (auto _ : state) {
    // Let the device settle into its callbacks first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto next = std::chrono::steady_clock::now();
    auto end =
        next + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kSeconds));
    while (next < end) {
      readings.push_back(output.ReadClock());
      next += kEvery;
      std::this_thread::sleep_until(next);
    }
  }
  Line line = Fit(readings);
  double p99 = P99DistanceMs(readings, line);
  state.counters["p99_ms"] = p99;
  state.counters["goal_ms"] = kGoalMs;
  state.counters["slope"] = line.slope;
  state.counters["readings"] = static_cast<double>(readings.size());
  std::printf("DSP clock jitter: p99 %.3f ms from the fitted line (goal %.1f ms), slope %.6f, %zu readings\n", p99,
              kGoalMs, line.slope, readings.size());
}
BENCHMARK(BM_DspClockJitter)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

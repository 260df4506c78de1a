// The radio's recognition frame on the main thread: the loudness of the ring's last 3 s (66,150
// samples as 150 values) and the correlation search over a 52-s window of a song's envelope
// (about 2,450 offsets). Goal: well under a millisecond, so recognising costs no frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/radio/RadioEnvelope.h"

namespace {

constexpr int kSnapshot = 66'150;
constexpr int kHop = 441;

std::vector<double> Loudness(const std::vector<float>& ring) {
  std::vector<double> live(kSnapshot / kHop);
  for (std::size_t k = 0; k < live.size(); ++k) {
    double sum = 0;
    for (std::size_t n = k * kHop; n < (k + 1) * kHop; ++n) sum += static_cast<double>(ring[n]) * ring[n];
    live[k] = std::sqrt(sum / kHop);
  }
  return live;
}

void BM_RadioRecognitionFrame(benchmark::State& state) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> sample(-0.6f, 0.6f);
  std::vector<float> ring(kSnapshot);
  for (float& s : ring) s = sample(random);
  std::vector<double> envelope(60 * tiko::RadioEnvelope::Rate);
  for (double& v : envelope) v = std::abs(sample(random));
  for (auto _ : state) {
    tiko::RadioMatch match = tiko::RadioEnvelope::Match(Loudness(ring), envelope, 30.0);
    benchmark::DoNotOptimize(match.best);
  }
}
BENCHMARK(BM_RadioRecognitionFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

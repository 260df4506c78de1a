// Decoding a three-minute stereo stem (48 kHz, oggenc quality 4) into a clip's PCM, against the
// same decode with nothing kept: an ov_read loop into a small buffer, as oggdec does, in this
// process (goal: ratio at most 1.0), and the oggdec tool itself (goal: at most 1.1). Times are
// the decoding thread's CPU time (page faults included), so other work on the machine disturbs
// them little; the ratios are medians of interleaved pairs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include "../BenchClock.h"
#include "BenchMain.h"
#include "base/TempFolder.h"
#include "engine/audio/AudioClip.h"

namespace {

using tiko::bench::Median;

constexpr int kRate = 48000;
constexpr int kSeconds = 180;
constexpr int kRuns = 7;

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A chord with a little noise, so the encoder has real work and the decoder real data.
void WriteStemWav(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  auto put = [&](std::uint32_t value, int bytes) { out.write(reinterpret_cast<const char*>(&value), bytes); };
  const std::uint32_t frames = kRate * kSeconds, dataBytes = frames * 4;
  out.write("RIFF", 4);
  put(36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);  // PCM
  put(2, 2);
  put(kRate, 4);
  put(kRate * 4, 4);
  put(4, 2);
  put(16, 2);
  out.write("data", 4);
  put(dataBytes, 4);
  std::uint32_t noise = 12345;
  std::vector<std::int16_t> block;
  for (std::uint32_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / kRate;
    for (double base : {220.0, 277.2}) {
      noise = noise * 1664525u + 1013904223u;
      double value = 0.2 * std::sin(2 * std::numbers::pi * base * t) +
                     0.1 * std::sin(2 * std::numbers::pi * 2.01 * base * t) +
                     0.05 * (static_cast<double>(noise >> 8) / 16777216.0 - 0.5);
      block.push_back(static_cast<std::int16_t>(std::lround(value * 32767)));
    }
  }
  out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 2));
}

double OursSeconds(const std::vector<std::uint8_t>& bytes) {
  double start = ThreadSeconds();
  engine::PcmData pcm = engine::DecodeOggVorbis(bytes.data(), bytes.size());
  benchmark::DoNotOptimize(pcm.samples.data());
  return ThreadSeconds() - start;  // the buffer is freed after the clock stops
}

double OvReadSeconds(const std::string& path) {
  double start = ThreadSeconds();
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) return -1;
  char buffer[4096];
  int section = 0;
  while (ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section) > 0) benchmark::DoNotOptimize(buffer);
  ov_clear(&file);
  return ThreadSeconds() - start;
}

double ChildrenSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The tool's CPU time (its shell's too, a millisecond or so).
double OggdecSeconds(const std::string& ogg) {
  double start = ChildrenSeconds();
  if (std::system(("oggdec -Q -o /dev/null " + ogg).c_str()) != 0) return -1;
  return ChildrenSeconds() - start;
}

void BM_OggDecodeThreeMinutes(benchmark::State& state) {
  tiko::TempFolder folder;
  const std::string wav = folder / "stem.wav", ogg = folder / "stem.ogg";
  WriteStemWav(wav);
  if (std::system(("oggenc -Q -q 4 -o " + ogg + " " + wav).c_str()) != 0) {
    state.SkipWithError("oggenc (vorbis-tools) is missing");
    return;
  }
  std::ifstream in(ogg, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::int64_t frames = engine::DecodeOggVorbis(bytes.data(), bytes.size()).Frames();
  // Rounds of interleaved pairs, the order swapped every round: each ratio compares two decodes
  // made moments apart, so the machine's drift cancels; the medians are printed.
  std::vector<double> ours, ovRead, oggdec, ratio, oggdecRatio;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      double mine = 0, plain = 0, tool = 0;
      if (run % 2 == 0) {
        mine = OursSeconds(bytes);
        plain = OvReadSeconds(ogg);
        tool = OggdecSeconds(ogg);
      } else {
        tool = OggdecSeconds(ogg);
        plain = OvReadSeconds(ogg);
        mine = OursSeconds(bytes);
      }
      ours.push_back(mine);
      ovRead.push_back(plain);
      oggdec.push_back(tool);
      ratio.push_back(mine / plain);
      oggdecRatio.push_back(tool > 0 ? mine / tool : 0);
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["ours_ms"] = Median(ours) * 1e3;
  state.counters["ov_read_ms"] = Median(ovRead) * 1e3;
  state.counters["ratio"] = Median(ratio);
  state.counters["goal_ratio"] = 1.0;
  state.counters["oggdec_ms"] = Median(oggdec) * 1e3;
  state.counters["oggdec_ratio"] = Median(oggdecRatio);
  state.counters["goal_oggdec"] = 1.1;
}
BENCHMARK(BM_OggDecodeThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tiko::bench::Main(argc, argv); }

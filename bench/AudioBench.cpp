// The mixer's cost per second of audio, the DSP clock's drift over a long run, and Ogg decoding
// next to the oggdec tool on the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioOutput.h"

namespace {

constexpr int kRate = 48000;

engine::PcmData Tone(double seconds, int channels) {
  engine::PcmData pcm{channels, kRate, {}};
  auto frames = static_cast<std::size_t>(seconds * kRate);
  pcm.samples.resize(frames * channels);
  for (std::size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples[i * channels + c] =
          static_cast<float>(0.2 * std::sin(2 * std::numbers::pi * (220 + 30 * c) * i / kRate));
  return pcm;
}

void BM_MixerSixteenVoicesAtPitch097(benchmark::State& state) {
  engine::AudioMixer mixer(kRate);
  auto clip = engine::AudioClip::FromPcm("tone", Tone(30, 2));
  for (int v = 0; v < 16; ++v) {
    engine::VoiceId voice = mixer.CreateVoice();
    mixer.SetClip(voice, clip);
    mixer.SetLoop(voice, true);
    mixer.SetPitch(voice, 0.97f);
    mixer.SetVolume(voice, 0.05f);
    mixer.Play(voice);
  }
  std::vector<float> block(256 * 2);
  for (auto _ : state) {
    for (int rendered = 0; rendered < kRate; rendered += 256) mixer.Render(block.data(), 256);
    benchmark::DoNotOptimize(block.data());
  }
  // Each iteration renders one second of audio, so the time per iteration is the cost per second.
}
BENCHMARK(BM_MixerSixteenVoicesAtPitch097)->Unit(benchmark::kMillisecond);  // goal: under 5 ms

// A ten-minute run on the null output: the clock must still equal samples rendered / rate, and
// a voice's position must equal what pitch × elapsed DSP time predicts.
void BM_DspClockDriftTenMinutes(benchmark::State& state) {
  double drift = 0, positionError = 0;
  for (auto _ : state) {
    engine::NullAudioOutput output(kRate, 256);
    auto& mixer = output.Mixer();
    auto stream = engine::AudioClip::Streamed("long", 1, 22050, std::int64_t{1} << 40, [](float* out, int frames) {
      for (int i = 0; i < frames; ++i) out[i] = 0;
    });
    engine::VoiceId voice = mixer.CreateVoice();
    mixer.SetClip(voice, stream);
    mixer.SetPitch(voice, 0.97f);
    mixer.PlayAt(voice, 0);
    for (int frame = 0; frame < 600 * 120; ++frame) output.Advance(1.0 / 120);
    drift = std::abs(mixer.DspTime() * kRate - static_cast<double>(mixer.SamplesRendered()));
    double expected = mixer.DspTime() * 22050 * static_cast<double>(0.97f);
    positionError = std::abs(static_cast<double>(mixer.Position(voice)) - expected);
  }
  state.counters["clock_drift_samples"] = drift;
  state.counters["position_error_frames"] = positionError;  // under one frame of the fixed-point step
}
BENCHMARK(BM_DspClockDriftTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(1);

void WriteWav(const std::string& path, const engine::PcmData& pcm) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  std::uint32_t bytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  out.write("RIFF", 4);
  put32(36 + bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(static_cast<std::uint16_t>(pcm.channels));
  put32(static_cast<std::uint32_t>(pcm.rate));
  put32(static_cast<std::uint32_t>(pcm.rate * pcm.channels * 2));
  put16(static_cast<std::uint16_t>(pcm.channels * 2));
  put16(16);
  out.write("data", 4);
  put32(bytes);
  for (float s : pcm.samples) put16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(s * 32767))));
}

double SecondsOf(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Decoding a three-minute stem next to oggdec (vorbis-tools) on the same file; ratio = ours / theirs.
void BM_OggDecodeThreeMinutes(benchmark::State& state) {
  const tiko::TempFolder folder;
  const std::string wav = folder / "stem.wav", ogg = folder / "stem.ogg";
  WriteWav(wav, Tone(180, 2));
  if (SecondsOf("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'") < 0) {
    state.SkipWithError("oggenc (vorbis-tools) is missing");
    return;
  }
  std::ifstream in(ogg, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double ours = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto pcm = engine::DecodeOggVorbis(bytes.data(), bytes.size());
    ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(pcm.samples.data());
  }
  double theirs = 1e9;
  for (int run = 0; run < 3; ++run) theirs = std::min(theirs, SecondsOf("oggdec -Q -o /dev/null '" + ogg + "'"));
  state.counters["ours_s"] = ours;
  state.counters["oggdec_s"] = theirs;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;  // goal: at most 1.1
}
BENCHMARK(BM_OggDecodeThreeMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

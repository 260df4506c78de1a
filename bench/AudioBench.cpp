// The mixer's cost per second of audio and the DSP clock's drift over a long run (Ogg decoding:
// bench/engine/AudioDecodeBench.cpp).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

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
  // Each iteration renders one second of audio, so the CPU time per iteration is the cost per second.
  state.counters["goalMs"] = 5;
}
BENCHMARK(BM_MixerSixteenVoicesAtPitch097)->Unit(benchmark::kMillisecond);  // goal: under 5 ms of CPU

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

}  // namespace

BENCHMARK_MAIN();

#pragma once
// A headless app on the null output with one audio clock, and impulse stems: silent clips with a
// single full-scale sample every `every` seconds, whose song times are known exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/audio/AudioOutput.h"
#include "engine/scene/Object.h"
#include "game/audio/TikoAudioClock.h"

namespace tiko::test {

inline std::shared_ptr<engine::AudioClip> ImpulseStem(int rate, double seconds, double every, double first) {
  engine::PcmData pcm{1, rate, {}};
  pcm.samples.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
  for (double t = first; t < seconds; t += every) pcm.samples[static_cast<std::size_t>(std::llround(t * rate))] = 1;
  return engine::AudioClip::FromPcm("impulses", std::move(pcm));
}

inline std::shared_ptr<engine::AudioClip> SilentStem(int rate, double seconds) {
  engine::PcmData pcm{1, rate, {}};
  pcm.samples.assign(static_cast<std::size_t>(seconds * rate), 0.0f);
  return engine::AudioClip::FromPcm("silence", std::move(pcm));
}

struct AudioClockRig {
  // Without a step the app runs on real time, where clips decode on the workers.
  explicit AudioClockRig(const char* step = "1/50")
      : app(engine::AppIdentity{"TikoTests", "Clock", "Clock test"},
            engine::LaunchOptions::Parse(step != nullptr ? std::vector<std::string>{"--headless", "--fixed-step", step}
                                                         : std::vector<std::string>{"--headless"})) {
    app.Start();
    output = dynamic_cast<engine::NullAudioOutput*>(&app.Audio());
    clock = engine::Object::Create("Clock")->AddComponent<TikoAudioClock>();
    app.RunFrame();  // the first frame starts at 0: from here every frame advances one step
  }
  void Frames(double seconds) {
    long long frames = std::llround(seconds / engine::Time::FixedStep());
    for (long long i = 0; i < frames; ++i) app.RunFrame();
  }
  // Starts a fresh capture; its first sample is the next one rendered.
  void Capture() {
    output->SetCapture(true);
    output->TakeCaptured();
    captureDsp = output->DspNow();
  }
  std::vector<float> TakeLeft() {
    std::vector<float> stereo = output->TakeCaptured();
    std::vector<float> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
    return left;
  }

  engine::App app;
  engine::NullAudioOutput* output = nullptr;
  TikoAudioClock* clock = nullptr;
  double captureDsp = 0;
};

// Every impulse heard in `left` (captured from DSP time `dsp0` at `outputRate`) sounds on the
// output sample whose audio time is its song time, within `tolerance` samples; returns how many
// were heard.
struct ImpulseGrid {
  int clipRate;
  double every, first;
  // The source time of the impulse nearest to a source time, exactly as the clip holds it.
  double Nearest(double source) const {
    double t = first + std::round((source - first) / every) * every;
    return static_cast<double>(std::llround(t * clipRate)) / clipRate;
  }
};

inline int ExpectImpulsesOnTime(const std::vector<float>& left, double dsp0, int outputRate, const SongClock& clock,
                                const ImpulseGrid& grid, double sourceStart, int tolerance) {
  int heard = 0;
  for (std::size_t i = 1; i + 1 < left.size(); ++i) {
    if (!(left[i] > 0.2f && left[i] >= left[i - 1] && left[i] > left[i + 1])) continue;
    double dsp = dsp0 + static_cast<double>(i) / outputRate;
    double song = clock.AudioTime(dsp);
    double source = song + sourceStart;
    double impulse = grid.Nearest(source);
    double off = (impulse - source) / clock.Rate() * outputRate;  // samples to the right one
    EXPECT_LE(std::abs(std::llround(off)), tolerance) << "impulse at source " << impulse << " off " << off;
    ++heard;
  }
  return heard;
}

}  // namespace tiko::test

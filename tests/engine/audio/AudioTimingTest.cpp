// What the audio clock builds on: the DSP reading paired with its real time, starts snapped to
// the sample they land on, one pitch for several voices from one sample, and a scheduled voice
// that starts at the volume set by the time it sounds.
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/app/Time.h"
#include "engine/audio/AudioOutput.h"

namespace engine {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioClip> Ramp(int frames) {
  PcmData pcm{1, kRate, {}};
  for (int i = 0; i < frames; ++i) pcm.samples.push_back(static_cast<float>(i + 1) / 1000.0f);
  return AudioClip::FromPcm("ramp", std::move(pcm));
}

std::shared_ptr<AudioClip> Level(int frames, float level) {
  PcmData pcm{1, kRate, {}};
  pcm.samples.assign(static_cast<std::size_t>(frames), level);
  return AudioClip::FromPcm("level", std::move(pcm));
}

std::vector<float> Left(const std::vector<float>& stereo) {
  std::vector<float> left;
  for (std::size_t i = 0; i < stereo.size(); i += 2) left.push_back(stereo[i]);
  return left;
}

TEST(AudioTiming, NullReadingPairsTheDspWithTheRealTimeItStandsFor) {
  struct Case {
    int rate;
    double step;
  };
  for (Case c : {Case{48000, 1.0 / 30}, Case{44100, 1.0 / 120}, Case{44100, 1.0 / 240}, Case{48000, 0.0123}}) {
    NullAudioOutput output(c.rate, 256);
    for (int frame = 1; frame <= 200; ++frame) {
      output.AdvanceTo(frame * c.step);
      DspReading reading = output.ReadClock();
      EXPECT_NEAR(reading.dsp - reading.real, 0.0, 1e-12) << c.rate << " " << c.step << " " << frame;
      EXPECT_LE(reading.real, frame * c.step + 1e-12);
      EXPECT_GT(reading.real, frame * c.step - 1.0 / c.rate);
    }
  }
}

TEST(AudioTiming, DeviceReadingIsOneSnapshotOnTheRealTimeBase) {
  SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  Time::Reset();
  SdlAudioOutput output(48000, 256);
  if (!output.IsOpen()) GTEST_SKIP() << "no audio device: " << output.OpenError();
  DspReading first = output.ReadClock();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  DspReading later = output.ReadClock();
  EXPECT_GE(later.dsp, first.dsp);
  EXPECT_GE(later.real, first.real + 0.09);
  EXPECT_NEAR(later.real, Time::RealTime(), 0.05);
  // The DSP clock runs with real time (the dummy driver paces by sleeping, loosely).
  EXPECT_NEAR(later.dsp - first.dsp, later.real - first.real, 0.08);
}

TEST(AudioTiming, SnapToSampleNamesTheSampleAStartLandsOn) {
  struct Case {
    int rate;
    double at;
    std::int64_t sample;
  };
  for (Case c : {Case{48000, 0.0, 0}, Case{48000, 10.4 / 48000, 10}, Case{48000, 10.6 / 48000, 11},
                 Case{44100, 1.0, 44100}, Case{44100, 0.5 / 44100 + 1e-9, 1}}) {
    NullAudioOutput output(c.rate, 256);
    AudioMixer& mixer = output.Mixer();
    double snapped = mixer.SnapToSample(c.at);
    EXPECT_NEAR(snapped * c.rate, static_cast<double>(c.sample), 1e-6) << c.rate << " " << c.at;
    // A start at the snapped time sounds on exactly that sample.
    VoiceId voice = mixer.CreateVoice();
    mixer.SetClip(voice, Ramp(1000));
    mixer.PlayAt(voice, snapped);
    output.SetCapture(true);
    output.Advance(static_cast<double>(c.sample + 4) / c.rate);
    auto left = Left(output.TakeCaptured());
    ASSERT_GT(left.size(), static_cast<std::size_t>(c.sample));
    EXPECT_FLOAT_EQ(left[static_cast<std::size_t>(c.sample)], 0.001f) << c.rate << " " << c.at;
  }
}

TEST(AudioTiming, SnapFollowsTheSampleGridAcrossARateChange) {
  NullAudioOutput output(48000, 256);
  AudioMixer& mixer = output.Mixer();
  output.Advance(1001.0 / 48000);
  mixer.ChangeRate(44100);
  output.Advance(0.01);  // the change is applied with this block
  double base = 1001.0 / 48000;
  double snapped = mixer.SnapToSample(base + 20.3 / 44100);
  EXPECT_NEAR((snapped - base) * 44100, 20.0, 1e-6);
}

TEST(AudioTiming, GroupedPitchChangesEveryVoiceOnTheSampleItReturns) {
  NullAudioOutput output(kRate, 256);
  AudioMixer& mixer = output.Mixer();
  std::array<VoiceId, 2> voices{mixer.CreateVoice(), mixer.CreateVoice()};
  for (VoiceId voice : voices) {
    mixer.SetClip(voice, Ramp(20000));
    mixer.Play(voice);
  }
  mixer.SetVolume(voices[1], 0);
  output.Advance(300.0 / kRate);  // blocks of 256: the next block starts mid-way
  output.SetCapture(true);
  double at = mixer.SetPitch(voices, 0.5f);
  EXPECT_EQ(mixer.Pitch(voices[0]), 0.5f);
  EXPECT_EQ(mixer.Pitch(voices[1]), 0.5f);
  auto sample = static_cast<std::int64_t>(std::llround(at * kRate));
  EXPECT_NEAR(at * kRate, static_cast<double>(sample), 1e-6);
  EXPECT_GE(at, output.DspNow());
  output.Advance(0.05);
  auto left = Left(output.TakeCaptured());
  std::size_t switchAt = static_cast<std::size_t>(sample - 300);
  // Full steps up to the returned sample, half steps from it.
  EXPECT_NEAR(left[switchAt - 1] - left[switchAt - 2], 0.001f, 1e-5);
  EXPECT_NEAR(left[switchAt + 1] - left[switchAt], 0.0005f, 1e-5);
  // Both voices moved together: their positions differ by nothing.
  EXPECT_EQ(mixer.Position(voices[0]), mixer.Position(voices[1]));
}

TEST(AudioTiming, GroupedPitchReachesAVoiceThatStartsLater) {
  NullAudioOutput output(kRate, 256);
  AudioMixer& mixer = output.Mixer();
  VoiceId voice = mixer.CreateVoice();
  mixer.SetClip(voice, Ramp(20000));
  std::array<VoiceId, 1> voices{voice};
  mixer.SetPitch(voices, 0.5f);
  mixer.PlayAt(voice, 2000.0 / kRate);
  output.SetCapture(true);
  output.Advance(2100.0 / kRate);
  auto left = Left(output.TakeCaptured());
  EXPECT_FLOAT_EQ(left[2000], 0.001f);
  EXPECT_NEAR(left[2001], 0.0015f, 1e-6);
}

TEST(AudioTiming, AScheduledVoiceStartsAtTheVolumeSetBeforeItSounds) {
  NullAudioOutput output(kRate, 256);
  AudioMixer& mixer = output.Mixer();
  VoiceId voice = mixer.CreateVoice();
  mixer.SetClip(voice, Level(20000, 1.0f));
  mixer.SetVolume(voice, 0);
  mixer.PlayAt(voice, 1000.0 / kRate);  // a silent lead: the start is sent at volume 0
  output.Advance(500.0 / kRate);
  mixer.SetVolume(voice, 0.8f);
  output.SetCapture(true);
  output.Advance(600.0 / kRate);
  auto left = Left(output.TakeCaptured());
  // Output sample 1000 is index 500 of this capture: the click plays at full volume at once.
  EXPECT_EQ(left[499], 0.0f);
  EXPECT_FLOAT_EQ(left[500], 0.8f);
  EXPECT_FLOAT_EQ(left[501], 0.8f);
}

}  // namespace
}  // namespace engine

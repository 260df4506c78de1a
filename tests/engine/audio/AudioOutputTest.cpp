// The SDL output with its own device thread (SDL's dummy driver plays nothing but calls the
// mixer on that thread at the device's pace), driven from the main thread the way the game does:
// voices scheduled, volumes changed, the meters read and the device reopened while it renders.
#include "engine/audio/AudioOutput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <thread>

namespace engine {
namespace {

constexpr int kRate = 48000;

std::shared_ptr<AudioClip> Tone(double hertz, int frames) {
  PcmData pcm{1, kRate, {}};
  for (int i = 0; i < frames; ++i)
    pcm.samples.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * hertz * i / kRate)));
  return AudioClip::FromPcm("tone", std::move(pcm));
}

// SDL picks its driver when the output opens, so this comes before the output.
struct DummyAudioDriver {
  DummyAudioDriver() { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

class AudioOutputTest : public ::testing::Test {
 protected:
  // Plays with the mixer from this thread until the device thread has rendered `seconds` more;
  // false when it never got there.
  bool PlayAlong(double seconds) {
    AudioMixer& mixer = output.Mixer();
    const double until = mixer.DspTime() + seconds;
    for (int step = 0; step < 5000 && mixer.DspTime() < until; ++step) {
      const double now = output.DspNow();
      EXPECT_GE(now, heard);
      heard = now;
      mixer.SetVolume(voice, step % 2 == 0 ? 0.5f : 1.0f);
      if (step % 20 == 0) mixer.PlayOneShot(voice, click, 0.5f);
      mixer.OutputTap(voice);
      mixer.Spectrum(voice);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return mixer.DspTime() >= until;
  }

  DummyAudioDriver driver;
  SdlAudioOutput output{kRate, 256};
  VoiceId voice = output.Mixer().CreateVoice();
  std::shared_ptr<AudioClip> click = Tone(1000, 480);
  double heard = 0;
};

TEST_F(AudioOutputTest, TheDeviceThreadRendersWhileTheMainThreadPlays) {
  ASSERT_TRUE(output.IsOpen()) << output.OpenError();
  AudioMixer& mixer = output.Mixer();
  mixer.SetClip(voice, Tone(440, kRate));
  mixer.SetLoop(voice, true);
  mixer.Play(voice);
  ASSERT_TRUE(PlayAlong(0.25));
  EXPECT_TRUE(mixer.IsPlaying(voice));
  const auto spectrum = mixer.Spectrum(voice);
  const auto loudest = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
  EXPECT_NEAR(static_cast<double>(loudest) * kRate / AudioMixer::kSpectrumSize, 440, 100);
}

TEST_F(AudioOutputTest, AnArrivingDeviceReopensTheOutputAndTimeGoesOn) {
  ASSERT_TRUE(output.IsOpen()) << output.OpenError();
  output.Mixer().SetClip(voice, Tone(440, kRate));
  output.Mixer().Play(voice);
  ASSERT_TRUE(PlayAlong(0.05));
  int changes = 0;
  output.OutputChanged.Subscribe([&changes] { ++changes; });
  SDL_Event arrived{};
  arrived.adevice.type = SDL_AUDIODEVICEADDED;
  arrived.adevice.timestamp = SDL_GetTicks() + 1;
  output.HandleEvent(arrived);
  EXPECT_EQ(changes, 1);
  ASSERT_TRUE(output.IsOpen()) << output.OpenError();
  EXPECT_TRUE(PlayAlong(0.05));
}

}  // namespace
}  // namespace engine

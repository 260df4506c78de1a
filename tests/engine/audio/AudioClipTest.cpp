#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <span>
#include <thread>

#include "content/AudioCodecs.h"
#include "engine/app/Workers.h"

namespace engine {
namespace {

// A 440 Hz tone at half amplitude on every channel.
tiko::content::Pcm Sine(int frames, int rate, int channels) {
  tiko::content::Pcm pcm{rate, channels, {}};
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / rate)));
  return pcm;
}

double Rms(std::span<const float> samples) {
  double sum = 0;
  for (float s : samples) sum += s * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(AudioClip, DecodesOggVorbisOnAWorker) {
  auto bytes = tiko::content::EncodeOgg(Sine(24000, 48000, 2), 0.4f, "stem");
  auto clip = AudioClip::FromBytes("stem", bytes);
  EXPECT_EQ(clip->LoadState(), ClipLoadState::NotLoaded);
  Workers workers(1);
  clip->Load(workers);
  for (int i = 0; i < 1000 && clip->LoadState() == ClipLoadState::Loading; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(clip->LoadState(), ClipLoadState::Loaded) << clip->LoadError();
  EXPECT_EQ(clip->Rate(), 48000);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->Frames(), 24000);
  EXPECT_NEAR(Rms(clip->Data()->samples), 0.5 / std::sqrt(2.0), 0.02);
  clip->Unload();
  EXPECT_EQ(clip->LoadState(), ClipLoadState::NotLoaded);
  EXPECT_EQ(clip->Data(), nullptr);
}

TEST(AudioClip, DecodesMp3) {
  auto clip = AudioClip::FromBytes("preview", tiko::content::EncodeMp3(Sine(44100, 44100, 2), 128));
  clip->LoadNow();
  ASSERT_EQ(clip->LoadState(), ClipLoadState::Loaded) << clip->LoadError();
  EXPECT_EQ(clip->Rate(), 44100);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_NEAR(clip->Length(), 1.0, 0.1);  // the encoder adds padding frames
  EXPECT_NEAR(Rms(clip->Data()->samples), 0.5 / std::sqrt(2.0), 0.03);
}

TEST(AudioClip, DamagedOrUnknownDataFails) {
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 1, 2, 3}, std::vector<std::uint8_t>{'R', 'I', 'F', 'F'},
        std::vector<std::uint8_t>{}}) {
    auto clip = AudioClip::FromBytes("broken", bytes);
    clip->LoadNow();
    EXPECT_EQ(clip->LoadState(), ClipLoadState::Failed);
    EXPECT_FALSE(clip->LoadError().empty());
  }
  auto missing = AudioClip::FromFile("missing", "/nonexistent/backing.ogg");
  missing->LoadNow();
  EXPECT_EQ(missing->LoadState(), ClipLoadState::Failed);
}

}  // namespace
}  // namespace engine

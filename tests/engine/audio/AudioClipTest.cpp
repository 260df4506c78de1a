/*
 * Encodes synthetic tones to Ogg Vorbis and MP3 and loads them back as clips, on a worker or on
 * the calling thread. Both codecs are lossy, so a decoded tone is judged by rate, channels, length
 * and RMS level. Sample by sample comparison is kept for two decodes of the same bytes, one to
 * floats and one to 16-bit values. Damaged and missing input must end in the Failed state.
 */
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  // Pcm takes the rate before the channel count.
  tiko::content::Pcm pcm{rate, channels, {}};
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / rate)));
  return pcm;
}

// Averages over the interleaved samples of all channels and reads through Sample, which serves
// float and compact data alike. It needs at least one sample, or it divides zero by zero.
double Rms(const PcmData& pcm) {
  double sum = 0;
  for (std::size_t i = 0; i < pcm.SampleCount(); ++i) sum += pcm.Sample(i) * pcm.Sample(i);
  return std::sqrt(sum / static_cast<double>(pcm.SampleCount()));
}

TEST(AudioClip, DecodesOggVorbisOnAWorker) {
  auto bytes = tiko::content::EncodeOgg(Sine(24000, 48000, 2), 0.4f, "stem");
  auto clip = AudioClip::FromBytes("stem", bytes);
  EXPECT_EQ(clip->LoadState(), ClipLoadState::NotLoaded);
  Workers workers(1);
  clip->Load(workers);
  // Load leaves the work to the pool, so the state is polled, for roughly five seconds at most.
  for (int i = 0; i < 1000 && clip->LoadState() == ClipLoadState::Loading; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(clip->LoadState(), ClipLoadState::Loaded) << clip->LoadError();
  EXPECT_EQ(clip->Rate(), 48000);
  EXPECT_EQ(clip->Channels(), 2);
  EXPECT_EQ(clip->Frames(), 24000);
  // A sine's RMS is its amplitude over the square root of 2, here about 0.354. The tolerance
  // allows for coding loss.
  EXPECT_NEAR(Rms(*clip->Data()), 0.5 / std::sqrt(2.0), 0.02);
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
  EXPECT_NEAR(Rms(*clip->Data()), 0.5 / std::sqrt(2.0), 0.03);
}

// A decoded clip keeps 16-bit samples: each the float decode's sample to the nearest step, a
// lossy codec's overshoot past full scale included, for Ogg Vorbis and MP3 alike.
TEST(AudioClip, DecodedClipsKeepSixteenBitSamplesOfTheFloatDecode) {
  // The peak of 1.3 lies past full scale on purpose, and the phase offset by channel makes left
  // and right differ.
  tiko::content::Pcm loud{44100, 2, {}};
  for (int i = 0; i < 44100; ++i)
    for (int c = 0; c < 2; ++c) loud.samples.push_back(1.3f * static_cast<float>(std::sin(0.05 * i + c)));
  for (const auto& bytes : {tiko::content::EncodeOgg(loud, 0.4f, "loud"), tiko::content::EncodeMp3(loud, 128)}) {
    PcmData floats = DecodeAudio(bytes.data(), bytes.size());
    PcmData compact = DecodeAudio(bytes.data(), bytes.size(), PcmFormat::Compact);
    ASSERT_TRUE(compact.IsCompact());
    EXPECT_TRUE(compact.samples.empty());
    ASSERT_EQ(compact.Frames(), floats.Frames());
    float largest = 0;
    for (std::size_t i = 0; i < floats.samples.size(); ++i) {
      // Steps are 1 / CompactUnit apart, so rounding to the nearest one is off by half a step at
      // most.
      ASSERT_NEAR(compact.Sample(i), floats.samples[i], 0.5f / PcmData::CompactUnit) << i;
      largest = std::max(largest, std::abs(compact.Sample(i)));
    }
    // A 16-bit value ends near 32,767, so this holds only while CompactUnit stays below about
    // 29,790.
    EXPECT_GT(largest, 1.1f) << "the overshoot past full scale is kept";
    auto clip = AudioClip::FromBytes("loud", bytes);
    clip->LoadNow();
    ASSERT_EQ(clip->LoadState(), ClipLoadState::Loaded) << clip->LoadError();
    EXPECT_TRUE(clip->Data()->IsCompact());
    std::vector<float> read(8);
    ASSERT_EQ(clip->ReadFrames(1000, read.data(), 4), 4);
    // Frame 1000 of a stereo clip starts at sample 2000, and four frames fill the eight floats.
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], compact.Sample(2000 + i));
  }
}

TEST(AudioClip, DamagedOrUnknownDataFails) {
  // An Ogg signature followed by junk, a bare tag of another format, and no bytes at all.
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 1, 2, 3}, std::vector<std::uint8_t>{'R', 'I', 'F', 'F'},
        std::vector<std::uint8_t>{}}) {
    auto clip = AudioClip::FromBytes("broken", bytes);
    clip->LoadNow();
    EXPECT_EQ(clip->LoadState(), ClipLoadState::Failed);
    EXPECT_FALSE(clip->LoadError().empty());
  }
  // The missing file shows up as a state after loading, not as an exception.
  auto missing = AudioClip::FromFile("missing", "/nonexistent/backing.ogg");
  missing->LoadNow();
  EXPECT_EQ(missing->LoadState(), ClipLoadState::Failed);
}

}  // namespace
}  // namespace engine

// The endless stream decoder against the whole-file decoder: pushed in odd-sized pieces, two
// chained links of their own rate and channel count come out back to back sample for sample; a
// damaged page is a hole the decoding steps over; bytes that are not Ogg end in a failed state.

#include "engine/audio/OggStreamDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "content/AudioCodecs.h"
#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

tiko::content::Pcm Chord(double seconds, int rate, int channels, double frequency) {
  tiko::content::Pcm pcm{rate, channels, {}};
  int frames = static_cast<int>(seconds * rate);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      pcm.samples.push_back(0.4f * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * (c + 1) * i / rate)));
  return pcm;
}

struct Decoded {
  std::vector<float> samples;
  std::vector<std::pair<int, int>> formats;  // (rate, channels) of each change
  std::vector<std::size_t> linkStarts;       // sample index where each format begins
};

// Pushes the bytes in pieces of `piece` and pulls after each piece, as the stream thread would.
Decoded DecodeInPieces(OggStreamDecoder& decoder, const std::vector<std::uint8_t>& bytes, std::size_t piece) {
  Decoded result;
  std::vector<float> block(4096 * 2);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    decoder.Push(bytes.data() + at, std::min(piece, bytes.size() - at));
    while (int frames = decoder.Pull(block)) {
      std::pair<int, int> format{decoder.Rate(), decoder.Channels()};
      if (result.formats.empty() || result.formats.back() != format) {
        result.formats.push_back(format);
        result.linkStarts.push_back(result.samples.size());
      }
      result.samples.insert(result.samples.end(), block.begin(), block.begin() + frames * decoder.Channels());
    }
  }
  return result;
}

std::vector<std::uint8_t> Concat(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::vector<std::uint8_t> both = a;
  both.insert(both.end(), b.begin(), b.end());
  return both;
}

std::vector<std::size_t> PageStarts(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::size_t> starts;
  const std::string capture = "OggS";
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i)
    if (std::equal(capture.begin(), capture.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i))) starts.push_back(i);
  return starts;
}

TEST(OggStreamDecoder, TwoChainedLinksDecodeBackToBackSampleExactly) {
  auto first = tiko::content::EncodeOgg(Chord(1.3, 44100, 2, 220), 0.4f, "link one");
  auto second = tiko::content::EncodeOgg(Chord(0.9, 22050, 1, 330), 0.4f, "link two");
  PcmData one = DecodeOggVorbis(first.data(), first.size());
  PcmData two = DecodeOggVorbis(second.data(), second.size());
  for (std::size_t piece : {std::size_t{997}, std::size_t{1}, std::size_t{1 << 20}}) {
    SCOPED_TRACE(piece);
    OggStreamDecoder decoder;
    Decoded got = DecodeInPieces(decoder, Concat(first, second), piece);
    EXPECT_FALSE(decoder.Failed()) << decoder.Error();
    EXPECT_EQ(decoder.Links(), 2);
    EXPECT_EQ(decoder.Holes(), 0);
    ASSERT_EQ(got.formats, (std::vector<std::pair<int, int>>{{44100, 2}, {22050, 1}}));
    std::vector<float> expected(one.samples.begin(), one.samples.end());
    expected.insert(expected.end(), two.samples.begin(), two.samples.end());
    ASSERT_EQ(got.linkStarts[1], one.samples.size());
    ASSERT_EQ(got.samples.size(), expected.size());
    EXPECT_EQ(got.samples, expected);
  }
}

TEST(OggStreamDecoder, ADamagedPageIsAHoleAndDecodingGoesOn) {
  auto bytes = tiko::content::EncodeOgg(Chord(12.0, 44100, 2, 220), 0.4f, "garbled");
  PcmData whole = DecodeOggVorbis(bytes.data(), bytes.size());
  std::vector<std::size_t> pages = PageStarts(bytes);
  ASSERT_GT(pages.size(), 8u);
  std::size_t middle = pages[pages.size() / 2];
  bytes[middle + 40] ^= 0x5a;  // inside the page: its checksum no longer holds
  OggStreamDecoder decoder;
  Decoded got = DecodeInPieces(decoder, bytes, 4096);
  EXPECT_FALSE(decoder.Failed()) << decoder.Error();
  EXPECT_GE(decoder.Holes(), 1);
  EXPECT_LT(got.samples.size(), whole.samples.size());
  EXPECT_GT(got.samples.size(), whole.samples.size() * 8 / 10);
  // Before the hole the samples are the file's own.
  for (std::size_t i = 0; i < 44100; ++i) ASSERT_EQ(got.samples[i], whole.samples[i]) << i;
}

// The radio pulls into a block of 4,096 frames of the most channels it plays; a stream with more
// channels than that fails as a whole instead of writing past the block.
TEST(OggStreamDecoder, StreamsOfUpToEightChannelsDecodeAndWiderOnesFail) {
  struct Case {
    int channels;
    bool plays;
  };
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{9, false}, Case{64, false}}) {
    SCOPED_TRACE(c.channels);
    auto bytes = tiko::content::EncodeOgg(Chord(0.4, 22050, c.channels, 110), 0.1f, "channels");
    OggStreamDecoder decoder;
    std::vector<float> block(4096 * OggStreamDecoder::MaxChannels);
    std::size_t samples = 0;
    decoder.Push(bytes.data(), bytes.size());
    while (int frames = decoder.Pull(block)) samples += static_cast<std::size_t>(frames * decoder.Channels());
    EXPECT_EQ(decoder.Failed(), !c.plays) << decoder.Error();
    if (c.plays) {
      EXPECT_EQ(samples, tiko::content::DecodeOgg(bytes).samples.size());
    } else {
      EXPECT_EQ(samples, 0u);
      EXPECT_EQ(decoder.Error(), "unsupported Vorbis stream: " + std::to_string(c.channels) + " channels");
    }
  }
}

// A pull into a block smaller than the frames that are ready hands out only whole frames that fit.
TEST(OggStreamDecoder, APullWritesOnlyWhatItsBlockHolds) {
  auto bytes = tiko::content::EncodeOgg(Chord(0.4, 22050, 3, 110), 0.1f, "small blocks");
  OggStreamDecoder decoder;
  decoder.Push(bytes.data(), bytes.size());
  std::vector<float> block(OggStreamDecoder::MaxChannels + 1, -7.0f);
  std::size_t samples = 0;
  while (int frames = decoder.Pull(std::span(block).first(OggStreamDecoder::MaxChannels))) {
    EXPECT_EQ(frames, 2);  // 8 floats hold two frames of three channels
    EXPECT_EQ(block.back(), -7.0f);
    samples += static_cast<std::size_t>(frames * decoder.Channels());
  }
  EXPECT_FALSE(decoder.Failed()) << decoder.Error();
  EXPECT_EQ(samples, tiko::content::DecodeOgg(bytes).samples.size());
}

TEST(OggStreamDecoder, BytesThatAreNotOggVorbisFail) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  std::string html = "<!doctype html><title>Fehler</title>";
  std::vector<std::uint8_t> page(html.begin(), html.end());
  while (page.size() < 70'000) page.insert(page.end(), html.begin(), html.end());
  std::vector<Case> cases = {{"html", page}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OggStreamDecoder decoder;
    DecodeInPieces(decoder, c.bytes, 1000);
    EXPECT_TRUE(decoder.Failed());
    std::vector<float> block(64);
    EXPECT_EQ(decoder.Pull(block), 0);
  }
}

}  // namespace
}  // namespace engine

#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>
#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <numbers>

#include "engine/app/Workers.h"

#include <chrono>
#include <thread>

namespace engine {
namespace {

std::vector<float> Sine(int frames, int rate, int channels) {
  std::vector<float> samples;
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples.push_back(0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 440.0 * i / rate)));
  return samples;
}

std::vector<std::uint8_t> EncodeOgg(const std::vector<float>& interleaved, int rate, int channels) {
  vorbis_info info;
  vorbis_info_init(&info);
  vorbis_encode_init_vbr(&info, channels, rate, 0.4f);
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 7);
  std::vector<std::uint8_t> bytes;
  auto flush = [&](bool all) {
    ogg_page page;
    while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      bytes.insert(bytes.end(), page.header, page.header + page.header_len);
      bytes.insert(bytes.end(), page.body, page.body + page.body_len);
    }
  };
  ogg_packet header, commentPacket, codebook;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebook);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebook);
  flush(true);
  int frames = static_cast<int>(interleaved.size()) / channels;
  for (int at = 0;; at += 1024) {
    int now = std::max(0, std::min(1024, frames - at));  // 0 marks the end of the stream
    if (now > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, now);
      for (int i = 0; i < now; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[(at + i) * channels + c];
    }
    vorbis_analysis_wrote(&dsp, now);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        flush(false);
      }
    }
    if (now <= 0) break;
  }
  flush(true);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return bytes;
}

std::vector<std::uint8_t> EncodeMp3(const std::vector<float>& stereo, int rate) {
  lame_t lame = lame_init();
  lame_set_in_samplerate(lame, rate);
  lame_set_out_samplerate(lame, rate);
  lame_set_num_channels(lame, 2);
  lame_set_brate(lame, 128);
  lame_init_params(lame);
  int frames = static_cast<int>(stereo.size()) / 2;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(1.25 * frames + 7200));
  int written = lame_encode_buffer_interleaved_ieee_float(lame, stereo.data(), frames, bytes.data(),
                                                          static_cast<int>(bytes.size()));
  written += lame_encode_flush(lame, bytes.data() + written, static_cast<int>(bytes.size()) - written);
  lame_close(lame);
  bytes.resize(written);
  return bytes;
}

double Rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += s * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST(AudioClip, DecodesOggVorbisOnAWorker) {
  auto bytes = EncodeOgg(Sine(24000, 48000, 2), 48000, 2);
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
  auto clip = AudioClip::FromBytes("preview", EncodeMp3(Sine(44100, 44100, 2), 44100));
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

// The live radio's stream decoder on mutated pages of real streams. The input's first byte picks
// the streams (mono, stereo or five channels, one link or two chained), how the bytes are pushed
// and whether the mutated pages get their checksums mended (so the mutations reach the Vorbis
// decoder, not only the page checks); every further three bytes flip bits at one place. Inputs
// that start with 0xff are pushed as they are.

#include <ogg/ogg.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/audio/OggStreamDecoder.h"

namespace {

std::vector<std::uint8_t> Encode(int channels, int rate, int serial) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.0f) != 0) std::abort();
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  std::vector<std::uint8_t> bytes;
  ogg_page page;
  auto take = [&] {
    bytes.insert(bytes.end(), page.header, page.header + page.header_len);
    bytes.insert(bytes.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&stream, &page) != 0) take();
  const int frames = 1024;  // a few audio packets after the headers: short runs, many of them
  for (int at = 0; at <= frames; at += 1024) {
    const int count = at < frames ? std::min(1024, frames - at) : 0;
    float** buffer = vorbis_analysis_buffer(&dsp, 1024);
    for (int c = 0; c < channels; ++c)
      for (int i = 0; i < count; ++i) buffer[c][i] = 0.3f * std::sin(0.05f * static_cast<float>((at + i) * (c + 1)));
    vorbis_analysis_wrote(&dsp, count);
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) take();
      }
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) take();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return bytes;
}

const std::vector<std::uint8_t>& Stream(int which) {
  static const std::vector<std::uint8_t> streams[] = {Encode(1, 22050, 11), Encode(2, 44100, 12), Encode(5, 32000, 13)};
  return streams[which];
}

// Sets every page's checksum to fit its bytes again.
void MendChecksums(std::vector<std::uint8_t>& bytes) {
  for (std::size_t at = 0; at + 27 <= bytes.size();) {
    if (std::memcmp(bytes.data() + at, "OggS", 4) != 0) {
      ++at;
      continue;
    }
    const std::size_t segments = bytes[at + 26];
    std::size_t body = 0;
    if (at + 27 + segments > bytes.size()) return;
    for (std::size_t s = 0; s < segments; ++s) body += bytes[at + 27 + s];
    const std::size_t headerLength = 27 + segments;
    if (at + headerLength + body > bytes.size()) return;
    ogg_page page{bytes.data() + at, static_cast<long>(headerLength), bytes.data() + at + headerLength,
                  static_cast<long>(body)};
    ogg_page_checksum_set(&page);
    at += headerLength + body;
  }
}

void Decode(const std::uint8_t* bytes, std::size_t size, std::size_t piece, std::size_t block) {
  engine::OggStreamDecoder decoder;
  std::vector<float> out(block);
  for (std::size_t at = 0; at < size; at += piece) {
    decoder.Push(bytes + at, std::min(piece, size - at));
    while (decoder.Pull(out) > 0) {
      if (decoder.Channels() < 1 || decoder.Channels() > engine::OggStreamDecoder::MaxChannels) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] == 0xff) {
    Decode(data + 1, size - 1, 4096, 4096 * engine::OggStreamDecoder::MaxChannels);
    return 0;
  }
  const int choice = data[0];
  std::vector<std::uint8_t> bytes = Stream(choice % 3);
  if (choice & 0x04) {
    const auto& second = Stream((choice / 3 + 1) % 3);
    bytes.insert(bytes.end(), second.begin(), second.end());
  }
  for (std::size_t i = 1; i + 3 <= size; i += 3) {
    const std::size_t at = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) * 7 % bytes.size();
    bytes[at] ^= data[i + 2];
  }
  if (choice & 0x08) MendChecksums(bytes);
  const std::size_t piece = (choice & 0x10) ? 97 : 4096;
  const std::size_t block = (choice & 0x20) ? engine::OggStreamDecoder::MaxChannels : 4096 * 8;
  Decode(bytes.data(), bytes.size(), piece, block);
  return 0;
}

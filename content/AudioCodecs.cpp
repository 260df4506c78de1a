/*
 * Turns interleaved float samples into compressed bytes held in memory, reads Ogg Vorbis back into
 * samples, and folds samples down to the radio's mono rate. Each encoder sets up its library
 * state, feeds the samples in fixed-size chunks, collects the output in one growing vector and
 * releases the state before it returns. Nothing is kept between calls. Refused settings throw
 * InvalidOperation, while unreadable input to the decoder throws InvalidData.
 */
#include "content/AudioCodecs.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include "base/Errors.h"
#include "content/SeededRandom.h"

namespace tiko::content {
namespace {

void Append(std::vector<std::uint8_t>& out, const unsigned char* data, long length) {
  out.insert(out.end(), data, data + length);
}

// Without force, libogg hands out a page only once enough packet data has gathered, so small
// packets wait for later ones. With force, whatever is waiting is closed into pages at once.
void FlushPages(ogg_stream_state& stream, std::vector<std::uint8_t>& out, bool force) {
  ogg_page page;
  while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    Append(out, page.header, page.header_len);
    Append(out, page.body, page.body_len);
  }
}

struct MemoryReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

// Follows fread's contract for vorbisfile: the result counts items, not bytes, and a reader at the
// end copies nothing and returns 0, which vorbisfile takes as the end of the file.
size_t ReadMemory(void* target, size_t size, size_t count, void* source) {
  auto* reader = static_cast<MemoryReader*>(source);
  const std::size_t left = reader->bytes->size() - reader->at;
  const std::size_t wanted = std::min(left, size * count);
  std::memcpy(target, reader->bytes->data() + reader->at, wanted);
  reader->at += wanted;
  return size == 0 ? 0 : wanted / size;
}

}  // namespace

std::vector<std::uint8_t> EncodeOgg(const Pcm& pcm, float quality, std::string_view name) {
  vorbis_info info;
  vorbis_info_init(&info);
  // At this point only info exists, so it is all that has to be cleared before throwing.
  if (vorbis_encode_init_vbr(&info, pcm.channels, pcm.rate, quality) != 0) {
    vorbis_info_clear(&info);
    throw InvalidOperation("Vorbis encoder refused the stream settings");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "tiko-content");
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // The mask keeps 31 bits of the seed, so the serial number is never negative as an int.
  ogg_stream_init(&stream, static_cast<int>(SeedOf(name) & 0x7fffffff));

  std::vector<std::uint8_t> out;
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // The three header packets are forced out here because Vorbis requires audio to begin on a fresh
  // page.
  FlushPages(stream, out, true);

  const std::size_t frames = pcm.Frames();
  constexpr std::size_t kChunk = 4096;
  // The loop has no end condition because it needs one extra turn with a count of 0. For 10,000
  // frames the counts are 4096, 4096, 1808 and 0; empty input goes straight to 0.
  for (std::size_t at = 0;; at += kChunk) {
    const std::size_t count = at < frames ? std::min(kChunk, frames - at) : 0;
    if (count > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < pcm.channels; ++c)
          buffer[c][i] = pcm.samples[(at + i) * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)];
    }
    // A count of 0 tells the encoder that the stream has ended, which makes the loop below drain
    // the remaining blocks and mark the last packet.
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        FlushPages(stream, out, false);
      }
    }
    if (count == 0) break;
  }
  FlushPages(stream, out, true);
  // The block and the dsp state go before info, since the dsp state still refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<std::uint8_t> EncodeMp3(const Pcm& pcm, int kbps) {
  lame_global_flags* lame = lame_init();
  if (!lame) throw InvalidOperation("MP3 encoder could not start");
  lame_set_num_channels(lame, pcm.channels);
  lame_set_in_samplerate(lame, pcm.rate);
  lame_set_out_samplerate(lame, pcm.rate);
  lame_set_brate(lame, kbps);
  lame_set_mode(lame, pcm.channels == 2 ? JOINT_STEREO : MONO);
  lame_set_quality(lame, 5);
  // The tag would be a placeholder first frame to be rewritten after encoding, but here the bytes
  // are only appended.
  lame_set_bWriteVbrTag(lame, 0);
  if (lame_init_params(lame) < 0) {
    lame_close(lame);
    throw InvalidOperation("MP3 encoder refused the stream settings");
  }
  const std::size_t frames = pcm.Frames();
  std::vector<std::uint8_t> out;
  // This is lame's worst case for 8192 samples per channel, 17,440 bytes. A larger chunk needs a
  // larger buffer.
  std::vector<unsigned char> buffer(static_cast<std::size_t>(1.25 * 8192 + 7200));
  std::vector<float> left(8192), right(8192);
  for (std::size_t at = 0; at < frames; at += 8192) {
    const std::size_t count = std::min<std::size_t>(8192, frames - at);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t k = (at + i) * static_cast<std::size_t>(pcm.channels);
      // lame's float interface takes samples scaled to the 16-bit range.
      left[i] = pcm.samples[k] * 32767.0f;
      right[i] = pcm.samples[k + (pcm.channels == 2 ? 1 : 0)] * 32767.0f;
    }
    const int written = lame_encode_buffer_float(lame, left.data(), right.data(), static_cast<int>(count),
                                                 buffer.data(), static_cast<int>(buffer.size()));
    // Zero is a normal result, as lame holds samples back until it has a full frame; only negative
    // values are errors.
    if (written < 0) {
      lame_close(lame);
      throw InvalidOperation("MP3 encoding failed");
    }
    out.insert(out.end(), buffer.begin(), buffer.begin() + written);
  }
  const int tail = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
  if (tail > 0) out.insert(out.end(), buffer.begin(), buffer.begin() + tail);
  lame_close(lame);
  return out;
}

Pcm DecodeOgg(const std::vector<std::uint8_t>& bytes) {
  MemoryReader reader{&bytes};
  // With no seek function vorbisfile reads strictly forward, and with no close function the bytes
  // stay the caller's.
  ov_callbacks callbacks{ReadMemory, nullptr, nullptr, nullptr};
  OggVorbis_File file;
  if (ov_open_callbacks(&reader, &file, nullptr, 0, callbacks) != 0) throw InvalidData("not an Ogg Vorbis stream");
  const vorbis_info* info = ov_info(&file, -1);
  Pcm pcm;
  pcm.rate = static_cast<int>(info->rate);
  pcm.channels = info->channels;
  for (;;) {
    float** channels = nullptr;
    int section = 0;
    const long count = ov_read_float(&file, &channels, 4096, &section);
    if (count < 0) {
      ov_clear(&file);
      throw InvalidData("damaged Ogg Vorbis stream");
    }
    if (count == 0) break;
    for (long i = 0; i < count; ++i)
      for (int c = 0; c < pcm.channels; ++c) pcm.samples.push_back(channels[c][i]);
  }
  ov_clear(&file);
  return pcm;
}

constexpr int kRadioRate = 22'050;

std::vector<float> RadioMono(const Pcm& pcm) {
  const std::size_t frames = pcm.Frames();
  const double step = static_cast<double>(pcm.rate) / kRadioRate;
  std::vector<float> mono;
  auto mean = [&](std::size_t frame) {
    float sum = 0;
    for (int c = 0; c < pcm.channels; ++c)
      sum += pcm.samples[frame * static_cast<std::size_t>(pcm.channels) + static_cast<std::size_t>(c)];
    return sum / static_cast<float>(pcm.channels);
  };
  // Positions come from i rather than a running sum, so rounding errors don't build up. At 44,100
  // Hz the step is 2: five frames give samples at 0 and 2, and position 4 stops the loop because
  // it has no right neighbour. Fewer than two frames give an empty result.
  for (std::size_t i = 0;; ++i) {
    double at = static_cast<double>(i) * step;
    auto whole = static_cast<std::size_t>(at);
    if (whole + 1 >= frames) break;
    auto part = static_cast<float>(at - static_cast<double>(whole));
    mono.push_back(mean(whole) * (1 - part) + mean(whole + 1) * part);
  }
  return mono;
}

}  // namespace tiko::content

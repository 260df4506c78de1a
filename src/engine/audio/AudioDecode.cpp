/*
 * Decodes Ogg Vorbis and MP3 data held in memory into interleaved PCM, as float or 16-bit samples.
 * DecodeAudio picks the decoder from the first bytes. The Ogg path lets vorbisfile pull its input
 * through callbacks over a MemoryStream and interleaves the planar output; the MP3 path feeds
 * mpg123 the whole input once and drains it chunk by chunk. Input that cannot be decoded raises
 * InvalidData, and both paths release their decoder when that happens.
 */
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "base/Errors.h"
#include "engine/audio/AudioClip.h"

namespace engine {
namespace {

// The read position vorbisfile works with; the bytes stay the caller's and must outlive the
// decode.
struct MemoryStream {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset = 0;
};

// Follows fread: it copies no more than what remains and returns the number of items, so 0 marks
// the end.
std::size_t OggRead(void* out, std::size_t size, std::size_t count, void* source) {
  auto& stream = *static_cast<MemoryStream*>(source);
  std::size_t bytes = std::min(size * count, stream.size - stream.offset);
  std::memcpy(out, stream.data + stream.offset, bytes);
  stream.offset += bytes;
  return size ? bytes / size : 0;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto& stream = *static_cast<MemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(stream.offset)
                                          : static_cast<ogg_int64_t>(stream.size);
  ogg_int64_t target = base + offset;
  // The position just past the last byte is allowed, since vorbisfile seeks to the end to learn
  // the length. A refused seek leaves the offset unchanged.
  if (target < 0 || target > static_cast<ogg_int64_t>(stream.size)) return -1;
  stream.offset = static_cast<std::size_t>(target);
  return 0;
}

long OggTell(void* source) { return static_cast<long>(static_cast<MemoryStream*>(source)->offset); }

// Writes stereo frames interleaved. The decoded buffer is far larger than the caches and read
// only later, so on x86 the samples bypass the cache (streaming stores): they would only evict
// the decoder's own tables.
void InterleaveStereo(const float* left, const float* right, long frames, float* out) {
  long i = 0;
#ifdef __SSE2__
  // Streaming stores need a 16-byte aligned address. A stereo frame takes 8 bytes, so one scalar
  // frame aligns a buffer that is 8 bytes off. If the buffer is aligned to only 4 bytes, no frame
  // ever lands on a boundary and this loop writes everything.
  for (; i < frames && reinterpret_cast<std::uintptr_t>(out + 2 * i) % 16 != 0; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
  for (; i + 4 <= frames; i += 4) {
    __m128 l = _mm_loadu_ps(left + i), r = _mm_loadu_ps(right + i);
    // The low halves give l0 r0 l1 r1 and the high halves below give l2 r2 l3 r3, so four frames
    // fill eight floats.
    _mm_stream_ps(out + 2 * i, _mm_unpacklo_ps(l, r));
    _mm_stream_ps(out + 2 * i + 4, _mm_unpackhi_ps(l, r));
  }
  // Streaming stores are weakly ordered; the fence completes them before any later store, such as
  // the one that publishes the buffer to another thread.
  _mm_sfence();
#endif
  // Writes the frames left over from the groups of four, or all of them without SSE2: of 11
  // aligned frames, 8 go through the vector loop and 3 through here.
  for (; i < frames; ++i) {
    out[2 * i] = left[i];
    out[2 * i + 1] = right[i];
  }
}

// Writes planar channels interleaved.
void Interleave(float* const* channels, int count, long frames, float* out) {
  if (count == 2) {
    InterleaveStereo(channels[0], channels[1], frames, out);
    return;
  }
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < count; ++c) *out++ = channels[c][i];
}

// Chosen by the output pointer's type, which lets DecodeOggInto serve both formats with one body.
void Interleave(float* const* channels, int count, long frames, std::int16_t* out) {
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < count; ++c) *out++ = PcmData::ToCompact(channels[c][i]);
}

// The decoded samples in the format asked for, grown as a decoder needs.
template <class Samples>
void DecodeOggInto(OggVorbis_File& file, int channelCount, Samples& samples) {
  // The total is in frames and may be negative when the length is unknown; the buffer then starts
  // empty and grows in the loop.
  ogg_int64_t total = ov_pcm_total(&file, -1);
  std::size_t written = 0;
  samples.resize(total > 0 ? static_cast<std::size_t>(total) * channelCount : 0);
  int section = 0;
  for (;;) {
    float** channels = nullptr;
    long frames = ov_read_float(&file, &channels, 4096, &section);
    if (frames == 0) break;
    if (frames < 0) throw tiko::InvalidData("Damaged Ogg Vorbis stream");
    std::size_t needed = written + static_cast<std::size_t>(frames) * channelCount;
    // Doubling keeps the number of reallocations small when the announced length was too short.
    if (needed > samples.size()) samples.resize(std::max(needed, samples.size() * 2));
    Interleave(channels, channelCount, frames, samples.data() + written);
    written = needed;
  }
  // The buffer may be longer than what was decoded, and its unwritten samples hold no defined
  // values, so they are cut off.
  samples.resize(written);
}

}  // namespace

std::int16_t PcmData::ToCompact(float sample) noexcept {
  // NaN would pass through clamp unchanged and has no integer value, so it becomes silence.
  if (std::isnan(sample)) return 0;
  // 1.0 becomes 16384 and −2.0 becomes −32768, while 2.0 would be 32768 and is held at 32767.
  float scaled = std::clamp(sample * CompactUnit, -32768.0f, 32767.0f);
  return static_cast<std::int16_t>(std::lrint(scaled));
}

PcmData DecodeOggVorbis(const std::uint8_t* bytes, std::size_t size, PcmFormat format) {
  MemoryStream stream{bytes, size};
  OggVorbis_File file;
  // There is no close callback, as the stream owns nothing that needs closing.
  ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
  if (ov_open_callbacks(&stream, &file, nullptr, 0, callbacks) != 0)
    throw tiko::InvalidData("Not an Ogg Vorbis stream");
  PcmData pcm;
  vorbis_info* info = ov_info(&file, -1);
  pcm.channels = info->channels;
  pcm.rate = static_cast<int>(info->rate);
  try {
    if (format == PcmFormat::Compact)
      DecodeOggInto(file, pcm.channels, pcm.compact);
    else
      DecodeOggInto(file, pcm.channels, pcm.samples);
  } catch (...) {
    ov_clear(&file);
    throw;
  }
  ov_clear(&file);
  return pcm;
}

PcmData DecodeMp3(const std::uint8_t* bytes, std::size_t size, PcmFormat format) {
  static std::once_flag once;
  // The library's setup runs once per process, even when several workers decode their first clip
  // together.
  std::call_once(once, [] { mpg123_init(); });
  int error = 0;
  mpg123_handle* handle = mpg123_new(nullptr, &error);
  if (!handle) throw tiko::InvalidData("MP3 decoder unavailable");
  // Frees the handle on every exit, including the exceptions below.
  struct Closer {
    mpg123_handle* h;
    ~Closer() {
      mpg123_close(h);
      mpg123_delete(h);
    }
  } closer{handle};
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  // Clears the accepted formats first, so that only those added next remain. The output is then
  // 32-bit float at the stream's own rate, which append relies on when it reads the chunk as
  // floats.
  mpg123_format_none(handle);
  for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (mpg123_open_feed(handle) != MPG123_OK) throw tiko::InvalidData("MP3 decoder unavailable");
  PcmData pcm;
  // 65536 bytes hold 16384 floats, or 8192 stereo frames.
  std::vector<unsigned char> chunk(1 << 16);
  auto append = [&](std::size_t done) {
    const float* samples = reinterpret_cast<const float*>(chunk.data());
    const float* end = samples + done / sizeof(float);
    if (format == PcmFormat::Float) {
      pcm.samples.insert(pcm.samples.end(), samples, end);
      return;
    }
    pcm.compact.reserve(pcm.compact.size() + static_cast<std::size_t>(end - samples));
    for (; samples != end; ++samples) pcm.compact.push_back(PcmData::ToCompact(*samples));
  };
  std::size_t done = 0;
  // This call hands over the entire input; the later ones pass none and only collect more output.
  int result = mpg123_decode(handle, bytes, size, chunk.data(), chunk.size(), &done);
  for (;;) {
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(handle, &rate, &channels, &encoding);
      // One clip has one rate and channel count, so a repeated announcement of the same format
      // passes and a different one is refused.
      if (pcm.channels != 0 && (pcm.channels != channels || pcm.rate != rate))
        throw tiko::InvalidData("MP3 stream changes its format");
      pcm.channels = channels;
      pcm.rate = static_cast<int>(rate);
    }
    append(done);
    if (result == MPG123_ERR) throw tiko::InvalidData("Damaged MP3 stream");
    // All input was given at the start, so a request for more means the end, just as DONE does.
    if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;
    result = mpg123_decode(handle, nullptr, 0, chunk.data(), chunk.size(), &done);
  }
  // This must come before the trimming below, which divides by the channel count.
  if (pcm.channels == 0 || pcm.SampleCount() == 0) throw tiko::InvalidData("Not an MP3 stream");
  // Drops an incomplete last frame: 7 stereo samples become 6. The buffer of the format not in use
  // is empty and stays so.
  pcm.samples.resize(pcm.samples.size() - pcm.samples.size() % pcm.channels);
  pcm.compact.resize(pcm.compact.size() - pcm.compact.size() % pcm.channels);
  return pcm;
}

PcmData DecodeAudio(const std::uint8_t* bytes, std::size_t size, PcmFormat format) {
  if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0) return DecodeOggVorbis(bytes, size, format);
  // An ID3 tag may precede the audio, so it counts as a sign of MP3. Otherwise a frame header must
  // open the data, with its first 11 bits set: 0xFF and then, for example, 0xFB, whose top three
  // bits are 0xE0. The size tests come first, so short or empty input is never read past its end.
  bool id3 = size >= 3 && std::memcmp(bytes, "ID3", 3) == 0;
  bool frameSync = size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
  if (id3 || frameSync) return DecodeMp3(bytes, size, format);
  throw tiko::InvalidData("Unknown audio format");
}

}  // namespace engine

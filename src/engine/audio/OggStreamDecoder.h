#pragma once
// Decodes an endless Ogg Vorbis stream as its bytes arrive: push bytes in, pull float frames out.
// A chained stream (one link after another, each with its own rate and channel count) decodes
// link by link, back to back; a pull never mixes two links. A damaged or lost page is a hole the
// decoder steps over; data that is not Ogg Vorbis at all puts it into a failed state for good.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

class OggStreamDecoder {
 public:
  OggStreamDecoder();
  ~OggStreamDecoder();
  OggStreamDecoder(const OggStreamDecoder&) = delete;
  OggStreamDecoder& operator=(const OggStreamDecoder&) = delete;

  // Hands the decoder the next bytes of the stream (copied).
  void Push(const std::uint8_t* data, std::size_t size);
  // Fills out with as many whole interleaved frames of the current link as it holds and returns
  // how many; 0 when more bytes are needed (or after a failure). Rate() and Channels() describe
  // what the last non-empty pull returned. out holds at least MaxChannels floats, so every stream
  // the decoder plays makes progress.
  int Pull(std::span<float> out);

  int Rate() const noexcept { return rate_; }
  int Channels() const noexcept { return channels_; }
  bool Failed() const noexcept { return !error_.empty(); }
  const std::string& Error() const noexcept { return error_; }
  // Damaged pages and lost packets stepped over so far.
  int Holes() const noexcept { return holes_; }
  // Links whose headers were read.
  int Links() const noexcept { return links_; }

  // Bytes that may pass without one page before the data counts as not Ogg.
  static constexpr std::size_t MaxBytesWithoutPage = 65'536;
  // The channel counts Vorbis gives a meaning to (mono up to 7.1); a link with more fails.
  static constexpr int MaxChannels = 8;

 private:
  struct Codec;
  bool NextPacket();
  bool NextPage();
  void BeginLink(int serial);
  void EndLink();
  void HeaderPacket(void* packet);
  void AudioPacket(void* packet);
  void Fail(std::string error);

  std::unique_ptr<Codec> codec_;
  int rate_ = 0, channels_ = 0;
  int holes_ = 0, links_ = 0;
  std::size_t bytesSincePage_ = 0;
  std::string error_;
};

}  // namespace engine

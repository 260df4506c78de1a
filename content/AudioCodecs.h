#pragma once
// Encoders for generated sound: Ogg Vorbis (the game's stems, clips and cues) and MP3 (the server's
// previews). Both are deterministic: the same samples give the same bytes.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tiko::content {

// Interleaved float samples in -1..1.
struct Pcm {
  int rate = 44100;
  int channels = 2;
  std::vector<float> samples;

  std::size_t Frames() const noexcept { return samples.size() / static_cast<std::size_t>(channels); }
  double Seconds() const noexcept { return static_cast<double>(Frames()) / rate; }
};

// Ogg Vorbis at a variable bit rate of the given quality (-0.1 .. 1); the stream serial number
// comes from the name, so the bytes depend on nothing but the samples and the name.
std::vector<std::uint8_t> EncodeOgg(const Pcm& pcm, float quality, std::string_view name);
// MP3 at a constant bit rate in kbit/s.
std::vector<std::uint8_t> EncodeMp3(const Pcm& pcm, int kbps);
// Mono 22,050 Hz, as the radio plays it: the channel mean, linearly resampled without delay
// (sample i from position i × rate / 22,050).
std::vector<float> RadioMono(const Pcm& pcm);
// Decodes an Ogg Vorbis file in memory (used by the checks of what was written).
Pcm DecodeOgg(const std::vector<std::uint8_t>& bytes);

}  // namespace tiko::content

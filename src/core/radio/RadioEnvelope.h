#pragma once
// Loudness fingerprints of known tracks: one unsigned 16-bit little-endian value per 20 ms of the
// track, 65535 standing for a loudness of 2.0. The live radio compares them with the stream to
// recognise what plays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tiko {

class RadioEnvelope {
 public:
  static constexpr int Rate = 50;  // values per second

  // The resource key of a song's envelope.
  static std::string Key(const std::optional<std::string>& packageRevision, const std::string& songId);
  // Loudness (root mean square of the mixed stems) per 20 ms of two interleaved stems.
  static std::vector<float> Measure(const std::vector<float>& bed, int bedChannels, const std::vector<float>& drums,
                                    int drumsChannels, int frequency);
  static std::vector<std::uint8_t> Encode(const std::vector<float>& rms);
  static std::vector<double> Decode(const std::vector<std::uint8_t>& bytes);

 private:
  static constexpr double Ceiling = 2.0;
};

// Whether a finished radio jam is plausible enough to be reported.
class RadioReportRules {
 public:
  static constexpr int Version = 1;
  static constexpr double MaxSeconds = 43200;
  static bool Valid(double seconds, double active, int score, int combo, int hits, int misses, double accuracy);
};

}  // namespace tiko

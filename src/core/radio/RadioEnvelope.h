#pragma once
// Loudness fingerprints of known tracks: one unsigned 16-bit little-endian value per 20 ms of the
// track, 65535 standing for a loudness of 2.0. The live radio compares them with the stream to
// recognise what plays.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tiko {

// Where the last seconds of the stream lie in a stored envelope: the best Pearson correlation,
// its offset in the search window and the best one more than 15 offsets away from it.
struct RadioMatch {
  static constexpr double Accept = 0.9;  // the least correlation taken as the song
  static constexpr double Lead = 0.025;  // the least lead over the runner-up
  static constexpr int Apart = 15;       // offsets this close to the best are no runner-up
  double best = -1;
  int offset = -1;  // -1: no offset scored above -1
  double runnerUp = -1;
  int start = 0;  // the search window's first envelope value
  bool Accepted() const noexcept { return offset >= 0 && best >= Accept && best - runnerUp >= Lead; }
  // The envelope second that the live window's end matched.
  double MatchedEnd() const noexcept;
};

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
  // Searches the envelope from 28 s before to 24 s after estimatedEnd (the song second the live
  // window is thought to end at) for the stretch that best correlates with live.
  static RadioMatch Match(const std::vector<double>& live, const std::vector<double>& envelope, double estimatedEnd);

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

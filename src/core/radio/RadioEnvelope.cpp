/*
 * Reduces a song to a loudness curve and finds a short live curve inside it. Measure produces the
 * curve, Encode packs it into bytes, and Decode returns the doubles that Match slides the live
 * window over. The resulting RadioMatch carries the best position and its closest rival, from
 * which Accepted and MatchedEnd draw their answers. Apart from that, RadioReportRules::Valid
 * checks the figures of a finished jam against fixed limits.
 */
#include "core/radio/RadioEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Errors.h"
#include "base/Numbers.h"

namespace tiko {

std::string RadioEnvelope::Key(const std::optional<std::string>& packageRevision, const std::string& songId) {
  if (!packageRevision || packageRevision->empty()) return "bundled-" + songId;
  return *packageRevision;
}

std::vector<float> RadioEnvelope::Measure(const std::vector<float>& bed, int bedChannels,
                                          const std::vector<float>& drums, int drumsChannels, int frequency) {
  // At least 50 Hz, or hop would be 0 and the division by it below would fail.
  if (frequency < 50 || bedChannels < 1 || drumsChannels < 1) throw ArgumentError("Invalid stems");
  std::size_t frames = std::min(bed.size() / static_cast<std::size_t>(bedChannels),
                                drums.size() / static_cast<std::size_t>(drumsChannels));
  std::size_t hop = static_cast<std::size_t>(frequency / 50);
  // A value is written only when at least one more frame follows its hop: at 44100 Hz the hop is
  // 882, so 1764 frames give 1 value and 1765 give 2.
  std::size_t count = frames == 0 ? 0 : (frames - 1) / hop;
  auto mixed = [&](std::size_t frame) {
    double bedSum = 0, drumSum = 0;
    for (int c = 0; c < bedChannels; ++c) bedSum += bed[frame * bedChannels + c];
    for (int c = 0; c < drumsChannels; ++c) drumSum += drums[frame * drumsChannels + c];
    // Each stem is averaged over its own channels, then the two are added, so samples within -1 to
    // 1 mix to at most 2, the Ceiling that Encode clamps to.
    return bedSum / bedChannels + drumSum / drumsChannels;
  };
  std::vector<float> loudness(count);
  for (std::size_t k = 0; k < count; ++k) {
    double sum = 0;
    for (std::size_t frame = k * hop; frame < k * hop + hop; ++frame) {
      double m = mixed(frame);
      sum += m * m;
    }
    loudness[k] = static_cast<float>(std::sqrt(sum / static_cast<double>(hop)));
  }
  return loudness;
}

std::vector<std::uint8_t> RadioEnvelope::Encode(const std::vector<float>& rms) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(rms.size() * 2);
  for (float value : rms) {
    // NaN is written as silence, since clamping would not remove it. A loudness of 1.0 scales to
    // 32767.5, rounds to 32768 and is stored as the bytes 0 and 128.
    float clamped = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, static_cast<float>(Ceiling));
    float scaled = clamped * static_cast<float>(0.5 * 65535.0);  // single precision, as stored files expect
    auto v = static_cast<std::uint16_t>(RoundHalfEven(static_cast<double>(scaled)));
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return bytes;
}

std::vector<double> RadioEnvelope::Decode(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) throw ArgumentError("Invalid envelope");
  std::vector<double> values(bytes.size() / 2);
  for (std::size_t k = 0; k < values.size(); ++k)
    values[k] = (bytes[2 * k] + 256.0 * bytes[2 * k + 1]) / 65535.0 * Ceiling;
  return values;
}

namespace {

// Pearson correlation of a with b[0 .. a.size() − 1]; −1 when either side is flat.
double Correlation(const std::vector<double>& a, const double* b) {
  const double n = static_cast<double>(a.size());
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    sa += a[i];
    sb += b[i];
    saa += a[i] * a[i];
    sbb += b[i] * b[i];
    sab += a[i] * b[i];
  }
  // Both factors are n times a variance and the numerator below is n times the covariance, so n
  // cancels out. The limit avoids dividing by the zero or rounding noise of a flat stretch.
  double v = (sbb - sb * sb / n) * (saa - sa * sa / n);
  return v > 1e-9 ? (sab - sb * sa / n) / std::sqrt(v) : -1.0;
}

}  // namespace

double RadioMatch::MatchedEnd() const noexcept {
  // Counts on a live window of 150 values (3 s) and on an offset of at least 0. Start 600 and
  // offset 100 give 12 + 5 = 17 s.
  return start / static_cast<double>(RadioEnvelope::Rate) + (offset + 150) * 0.02;
}

RadioMatch RadioEnvelope::Match(const std::vector<double>& live, const std::vector<double>& envelope,
                                double estimatedEnd) {
  RadioMatch match;
  const auto size = static_cast<std::int64_t>(envelope.size());
  const auto width = static_cast<std::int64_t>(live.size());
  // An estimated end of 40 s starts the search at value 600 and reaches 2600 values further, to
  // second 64. Near the song's beginning the start stays at 0, and the reach is measured from
  // there.
  auto start = std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((estimatedEnd - 28) * Rate)));
  match.start = static_cast<int>(std::min<std::int64_t>(start, size));
  if (width == 0 || start >= size) return match;
  auto reach = static_cast<std::int64_t>((estimatedEnd + 24 - static_cast<double>(start) / Rate) * Rate);
  std::int64_t length = std::max<std::int64_t>(0, std::min(size - start, reach));
  std::vector<double> scores;
  for (std::int64_t j = 0; j + width < length; ++j) {
    double r = Correlation(live, envelope.data() + start + j);
    scores.push_back(r);
    // Strictly greater, so the earliest of equal scores wins, and flat stretches, which score -1,
    // leave the offset at -1.
    if (r > match.best) {
      match.best = r;
      match.offset = static_cast<int>(j);
    }
  }
  if (match.offset < 0) return match;
  // Neighbours of the peak score almost as high and would hide a clear win. A distant 0.93 against
  // a best of 0.95 leaves a lead of 0.02, too little for Accepted.
  for (std::size_t j = 0; j < scores.size(); ++j)
    if (std::abs(static_cast<int>(j) - match.offset) > RadioMatch::Apart)
      match.runnerUp = std::max(match.runnerUp, scores[j]);
  return match;
}

bool RadioReportRules::Valid(double seconds, double active, int score, int combo, int hits, int misses,
                             double accuracy) {
  if (!std::isfinite(seconds) || !std::isfinite(active) || !std::isfinite(accuracy)) return false;
  if (accuracy < 0 || accuracy > 100) return false;
  if (active < 0 || active > seconds + 0.25) return false;
  if (seconds < 10 || seconds > MaxSeconds) return false;
  if (hits < 1 || misses < 0 || misses > 1 || score < 1 || combo < 0) return false;
  // 64-bit on both sides: the products pass 2^31 on long jams.
  std::int64_t judged = static_cast<std::int64_t>(hits) + misses;
  // A jam of 60 s may hold at most 480 + 8 = 488 judgements, which in turn limits its score to
  // 7,350,000.
  if (static_cast<double>(judged) > std::ceil(8 * seconds) + 8) return false;
  if (static_cast<std::int64_t>(combo) > static_cast<std::int64_t>(hits) + 2) return false;
  return static_cast<std::int64_t>(score) <= 15000 * judged + 30000;
}

}  // namespace tiko

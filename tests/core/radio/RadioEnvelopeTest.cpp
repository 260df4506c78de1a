/*
 * Checks the loudness envelope that locates a stretch of radio stream inside a known song, and the
 * plausibility limits for a reported jam. Measure turns two stems into 50 loudness values a
 * second, Encode and Decode carry such values as 16-bit pairs, and Match slides a short live
 * stretch along an envelope. The match tests build their curves directly, so the search is tested
 * apart from the measuring and the byte format. Positions are indexes at 50 a second: start is
 * where the search begins, offset counts from start, and MatchedEnd gives the end of the matched
 * stretch in seconds.
 */
#include "core/radio/RadioEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "base/Errors.h"

namespace tiko {
namespace {

TEST(RadioEnvelope, KeyPrefersThePackageRevision) {
  EXPECT_EQ(RadioEnvelope::Key(std::nullopt, "song-a"), "bundled-song-a");
  // An empty revision counts as absent, so it also falls back to the prefixed song id; a real
  // revision is used alone, without the song id.
  EXPECT_EQ(RadioEnvelope::Key(std::string(), "song-a"), "bundled-song-a");
  EXPECT_EQ(RadioEnvelope::Key(std::string("rev-7"), "song-a"), "rev-7");
}

TEST(RadioEnvelope, DecodeReadsLittleEndianValuesUpToTheCeiling) {
  auto values = RadioEnvelope::Decode({0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00});
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], 2.0);
  // The pair 0x00, 0x80 has its low byte first, so it is 0x8000 = 32768, a little over half of
  // 65535, and decodes to just above 1.0. Read high byte first it would be 128.
  EXPECT_EQ(values[1], 32768.0 / 65535.0 * 2.0);
  EXPECT_EQ(values[2], 0.0);
  // Neither an empty buffer nor an odd number of bytes can be cut into one or more whole pairs, so
  // both are refused with the same message.
  for (const auto& bad :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1}, std::vector<std::uint8_t>{1, 2, 3}}) {
    try {
      RadioEnvelope::Decode(bad);
      ADD_FAILURE() << bad.size();
    } catch (const ArgumentError& error) {
      EXPECT_STREQ(error.what(), "Invalid envelope");
    }
  }
}

TEST(RadioEnvelope, EncodeClampsRoundsHalvesToEvenAndRoundTrips) {
  // The ceiling of 2.0 maps to 65535. 3.0 is clamped to that same value and -1.0 to 0, where an
  // unclamped conversion would not fit into 16 bits.
  auto bytes = RadioEnvelope::Encode({0.0f, 1.0f, 2.0f, 3.0f, -1.0f, 1.0f / 65535.0f});
  std::vector<std::uint8_t> expected = {0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  // 1.0 × 32767.5 = 32767.5 rounds to the even 32768; 1/65535 × 32767.5 = 0.5 rounds to 0.
  EXPECT_EQ(bytes, expected);
  auto back = RadioEnvelope::Decode(RadioEnvelope::Encode({0.25f, 1.5f}));
  // One encoded step is 2/65535 and rounding costs at most half a step, so a whole step is enough
  // tolerance.
  EXPECT_NEAR(back[0], 0.25, 2.0 / 65535);
  EXPECT_NEAR(back[1], 1.5, 2.0 / 65535);
}

TEST(RadioEnvelope, MeasureMixesTheStemsPerTwentyMilliseconds) {
  // 1,000 Hz: hops of 20 frames; stereo bed at 0.25 on both channels plus mono drums at 0.5.
  std::vector<float> bed(2 * 101, 0.25f);
  std::vector<float> drums(101, 0.5f);
  // The bed has 202 samples but only 101 frames, because its two channels are interleaved.
  // Channels are averaged and stems added: 0.25 + 0.5 = 0.75. Adding both bed channels would give
  // 1.0.
  auto loudness = RadioEnvelope::Measure(bed, 2, drums, 1, 1000);
  ASSERT_EQ(loudness.size(), 5u);  // (101 - 1) / 20
  for (float value : loudness) EXPECT_FLOAT_EQ(value, 0.75f);
  EXPECT_TRUE(RadioEnvelope::Measure({}, 1, {}, 1, 1000).empty());
  // Zero channels leave no frames to divide into, and at 49 Hz a hop of 20 ms is 0.98 frames, less
  // than one whole frame. Both are refused, whereas empty stems above simply give an empty
  // envelope.
  for (auto [channels, frequency] : {std::pair{0, 1000}, std::pair{1, 49}}) {
    EXPECT_THROW(RadioEnvelope::Measure(bed, channels, drums, 1, frequency), ArgumentError);
  }
}

TEST(RadioReportRules, PlausibleJamsOnly) {
  struct Case {
    const char* name;
    double seconds, active;
    int score, combo, hits, misses;
    double accuracy;
    bool valid;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each rejected case starts from plausible values and breaks a limit. The score cap is 15,000
  // for each hit or miss plus 30,000: 10 hits and 1 miss allow 195,000, and one point more fails.
  // In "huge counts" the hits and misses add up to one more than an int can hold, so the rule must
  // not depend on an int sum.
  for (const auto& c : {
           Case{"ordinary", 60, 58, 90000, 40, 100, 1, 97.5, true},
           Case{"too short", 9.9, 9, 1000, 5, 5, 0, 100, false},
           Case{"two misses", 60, 58, 1000, 5, 50, 2, 90, false},
           Case{"score above the cap", 60, 58, 15000 * 11 + 30001, 5, 10, 1, 90, false},
           Case{"score at the cap", 60, 58, 15000 * 11 + 30000, 5, 10, 1, 90, true},
           Case{"too many hits", 10, 10, 1000, 5, 89, 0, 90, false},
           Case{"combo beyond hits", 60, 58, 1000, 13, 10, 0, 90, false},
           Case{"active beyond the jam", 60, 60.3, 1000, 5, 10, 0, 90, false},
           Case{"accuracy above 100", 60, 58, 1000, 5, 10, 0, 100.1, false},
           Case{"no hits", 60, 58, 1000, 0, 0, 0, 90, false},
           Case{"not finite", nan, 58, 1000, 5, 10, 0, 90, false},
           Case{"twelve hours", 43200, 43000, 2000000000, 1000, 300000, 0, 99, true},
           Case{"over twelve hours", 43200.5, 43000, 1000, 5, 10, 0, 90, false},
           Case{"huge counts", 43200, 43000, 2147483647, 2147483647, 2147483647, 1, 99, false},
       })
    EXPECT_EQ(RadioReportRules::Valid(c.seconds, c.active, c.score, c.combo, c.hits, c.misses, c.accuracy), c.valid)
        << c.name;
}

}  // namespace
}  // namespace tiko

namespace tiko {
namespace {

// A song-like loudness curve: a deterministic walk, 50 values a second.
std::vector<double> Walk(int count, std::uint32_t seed) {
  std::vector<double> values(static_cast<std::size_t>(count));
  double level = 0.5;
  for (double& v : values) {
    // The unsigned arithmetic wraps around by definition, so a seed gives the same curve on each
    // platform.
    seed = seed * 1'664'525u + 1'013'904'223u;
    // The upper 24 bits divided by 2^24 lie in [0, 1), so a step is at most 0.1 up or down. The
    // clamp keeps the level above silence.
    level = std::clamp(level + (static_cast<double>(seed >> 8) / 16'777'216.0 - 0.5) * 0.2, 0.05, 1.5);
    v = level;
  }
  return values;
}

std::vector<double> Slice(const std::vector<double>& values, int from, int count) {
  return {values.begin() + from, values.begin() + from + count};
}

TEST(RadioEnvelopeMatch, FindsTheLastThreeSecondsOfTheStreamInTheSong) {
  std::vector<double> song = Walk(3000, 7);  // 60 s
  // 150 values are 3 s; taken from index 1000 they cover 20 s to 23 s of the song.
  std::vector<double> live = Slice(song, 1000, 150);
  RadioMatch match = RadioEnvelope::Match(live, song, 23.5);  // the status guessed half a second late
  EXPECT_EQ(match.start, 0);
  EXPECT_EQ(match.offset, 1000);
  EXPECT_DOUBLE_EQ(match.best, 1.0);
  EXPECT_LT(match.runnerUp, 0.9);
  EXPECT_TRUE(match.Accepted());
  // (0 + 1000 + 150) / 50 = 23.0, the end that was really heard and not the estimate of 23.5.
  EXPECT_DOUBLE_EQ(match.MatchedEnd(), 23.0);
  // Later in the song the window starts 28 s before the estimate.
  RadioMatch late = RadioEnvelope::Match(Slice(song, 2500, 150), song, 53.0);
  // 53 - 28 = 25 s, which is index 1250. The offset counts from there, so start must be added to
  // get the place in the song. For the estimate of 23.5 above, the start would be negative and is
  // held at 0.
  EXPECT_EQ(late.start, 1250);
  EXPECT_EQ(late.offset, 2500 - 1250);
  EXPECT_DOUBLE_EQ(late.MatchedEnd(), 53.0);
}

TEST(RadioEnvelopeMatch, EdgeCases) {
  // Three-value windows over a silent envelope with peaks: a window holding a peak in its middle
  // scores 1, one with the peak at an edge −0.5, a silent one −1.
  auto peaks = [](std::initializer_list<int> at) {
    std::vector<double> values(40, 0.0);
    double height = 1.0;
    // Each further peak is half as high as the one before. The score compares shapes and not
    // heights, so the lower peak still reaches 1 and the tie is real.
    for (int i : at) values[static_cast<std::size_t>(i)] = height, height *= 0.5;
    return values;
  };
  const std::vector<double> live = {0.0, 1.0, 0.0};
  struct Case {
    const char* name;
    std::vector<double> live, envelope;
    double estimatedEnd;
    int offset;
    double best, runnerUp;
    bool accepted;
  };
  // With peaks at 1 and 17 the windows at offsets 0 and 16 both score 1, so there is no lead and
  // no acceptance. With the second peak at 16, its perfect window lies at 15, too near the winner
  // to count, and the best remaining score is -0.5. In the last case the search would start at 100
  // - 28 = 72 s, far past the 40 values.
  const Case cases[] = {
      {"tie: the earlier offset wins, and one 16 away counts", live, peaks({1, 17}), 1, 0, 1, 1, false},
      {"a runner-up 15 away does not count", live, peaks({1, 16}), 1, 0, 1, -0.5, true},
      {"a flat live stretch scores -1 everywhere", {0.4, 0.4, 0.4}, peaks({1}), 1, -1, -1, -1, false},
      {"a window beyond the envelope is empty", live, peaks({1}), 100, -1, -1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RadioMatch match = RadioEnvelope::Match(c.live, c.envelope, c.estimatedEnd);
    EXPECT_EQ(match.offset, c.offset);
    EXPECT_NEAR(match.best, c.best, 1e-12);
    EXPECT_NEAR(match.runnerUp, c.runnerUp, 1e-12);
    EXPECT_EQ(match.Accepted(), c.accepted);
  }
}

TEST(RadioEnvelopeMatch, AcceptanceNeedsPointNineAndALeadOfPointZeroTwoFive) {
  const struct {
    double best, runnerUp;
    // Both limits are inclusive: 0.9 with a lead of 0.025 passes, a lead of 0.024 does not, and
    // 0.8999 fails however large its lead is.
    bool accepted;
  } cases[] = {{0.9, 0.875, true}, {0.9, 0.876, false}, {0.8999, 0.0, false}, {1.0, 0.975, true}};
  for (const auto& c : cases) {
    RadioMatch match;
    // An offset of -1 stands for no match, so a valid one is set here and only the two scores
    // decide.
    match.offset = 0;
    match.best = c.best;
    match.runnerUp = c.runnerUp;
    EXPECT_EQ(match.Accepted(), c.accepted) << c.best << " over " << c.runnerUp;
  }
}

}  // namespace
}  // namespace tiko

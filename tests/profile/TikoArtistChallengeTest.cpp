/*
 * Checks how artist marks are looked up in a JSON text that a callback supplies. The challenge
 * asks for the text on the first Find, keeps the parsed marks after a success and asks again after
 * a failure.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "profile/TikoArtistChallenge.h"

namespace tiko {
namespace {

// The third chart repeats the song, mode and difficulty of the first with target 1, so a lookup
// that took the last match would show. The second leaves out maximum, combo, accuracy and tempo,
// which must not make parsing fail.
constexpr const char* kMarks = R"({"charts": [
  {"song": "ketra-lom", "mode": "arcade", "difficulty": "hard", "revision": "r1", "maximum": 1000, "target": 900,
   "combo": 300, "accuracy": 97.5, "tempo": {"times": [0, 1.5], "scores": [0, 450]}},
  {"song": "ketra-lom", "mode": "full", "difficulty": "hard", "revision": "full-r1", "target": 1800},
  {"song": "ketra-lom", "mode": "arcade", "difficulty": "hard", "revision": "r0", "target": 1}
]})";

TEST(TikoArtistChallenge, FindsTheFirstMarkOfSongLevelAndMode) {
  int reads = 0;
  TikoArtistChallenge challenge([&]() -> std::optional<std::string> {
    ++reads;
    return std::string(kMarks);
  });
  const ArtistMark* arcade = challenge.Find("ketra-lom", 2, true);
  ASSERT_TRUE(arcade);
  EXPECT_EQ(arcade->target, 900);
  EXPECT_EQ(arcade->revision, "r1");
  EXPECT_EQ(arcade->tempo.scores.size(), 2u);
  EXPECT_EQ(challenge.Find("ketra-lom", 2, false)->target, 1800);
  EXPECT_FALSE(challenge.Find("ketra-lom", 1, true));
  EXPECT_FALSE(challenge.Find("vind-rost", 2, true));
  EXPECT_EQ(reads, 1) << "read once and kept";
  EXPECT_THROW(challenge.Find("ketra-lom", 4, true), ArgumentOutOfRange);
}

TEST(TikoArtistChallenge, MissingOrBrokenResourceRaisesAndIsTriedAgain) {
  std::optional<std::string> text;
  // Captured by reference, so each change to text below is what the next read sees.
  TikoArtistChallenge challenge([&] { return text; });
  EXPECT_THROW(challenge.Find("ketra-lom", 2, true), InvalidData);
  text = "{ not json";
  EXPECT_THROW(challenge.Find("ketra-lom", 2, true), InvalidData);
  text = kMarks;
  EXPECT_TRUE(challenge.Find("ketra-lom", 2, true));
}

}  // namespace
}  // namespace tiko

// The artist's marks ship for every built-in chart and are found the way the result screens look.

#include <gtest/gtest.h>

#include "base/Json.h"
#include "content/BuiltContent.h"
#include "core/catalog/Catalog.h"
#include "core/session/ArtistChallenge.h"
#include "profile/TikoArtistChallenge.h"

namespace tiko::content {
namespace {

using namespace testing;

TEST(ArtistMarks, EveryBuiltInChartHasAMarkForItsRevision) {
  // The marks arrive through a callback returning optional text, so the lookup runs on the shipped
  // asset without a file path of its own.
  TikoArtistChallenge challenge([] { return std::optional<std::string>(Text(Asset("Tiko/artist-marks.json"))); });
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  for (const Song& song : catalog.songs) {
    for (int level = 0; level < 3; ++level) {
      for (bool arcade : {true, false}) {
        const ArtistMark* mark = challenge.Find(song.id, level, arcade);
        ASSERT_NE(mark, nullptr) << song.id << " " << level << " " << arcade;
        // Ties the mark to the exact chart revision: changing a chart without regenerating its
        // mark fails here.
        EXPECT_EQ(mark->revision, *song.Revision(level, arcade));
        EXPECT_GT(mark->maximum, 0);
        EXPECT_EQ(mark->target, ArtistChallenge::Target(mark->maximum, level));
        // Guards the back() call below, which is undefined on an empty vector. Times and scores
        // run in parallel, and the final score must reach the maximum.
        ASSERT_FALSE(mark->tempo.scores.empty());
        EXPECT_EQ(mark->tempo.times.size(), mark->tempo.scores.size());
        EXPECT_EQ(mark->tempo.scores.back(), mark->maximum);
      }
    }
  }
}

}  // namespace
}  // namespace tiko::content

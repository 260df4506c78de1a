/*
 * Checks how Song answers from partly filled data and how a Catalog passes through JSON. The Song
 * tests set fields one at a time and watch when an answer changes, since absent lists and
 * revisions must give a fallback or nothing. The Catalog test reads a sparse document, writes it
 * and reads it again.
 */
#include "core/catalog/Song.h"

#include <gtest/gtest.h>

#include "base/Json.h"
#include "core/catalog/Catalog.h"

namespace tiko {
namespace {

TEST(Song, PlayDurationFallsBackToTheWholeSong) {
  Song song;
  song.duration = 200;
  EXPECT_EQ(song.PlayDuration(), 200);
  song.arcadeDuration = 130;
  EXPECT_EQ(song.PlayDuration(), 130);
}

TEST(Song, HasFullChartsNeedsBothListsOfThree) {
  Song song;
  // Both lists must be present with three entries; two revisions beside three charts are not
  // enough.
  song.fullCharts = std::vector<std::string>{"a", "b", "c"};
  EXPECT_FALSE(song.HasFullCharts());
  song.fullChartRevisions = std::vector<std::string>{"1", "2"};
  EXPECT_FALSE(song.HasFullCharts());
  song.fullChartRevisions->push_back("3");
  EXPECT_TRUE(song.HasFullCharts());
}

TEST(Song, HasExtremeOnlyWithAPackage) {
  Song song;
  song.extremeChartRevision = "x1";
  song.fullExtremeChartRevision = "fx1";
  EXPECT_FALSE(song.HasExtreme());
  song.packageRevision = "song-r1";
  EXPECT_TRUE(song.HasExtreme());
}

TEST(Song, RevisionByLevelAndMode) {
  Song song;
  song.chartRevisions = std::vector<std::string>{"e1", "n1", "h1"};
  song.extremeChartRevision = "x1";
  song.fullExtremeChartRevision = "full-x1";
  // Levels 0 to 2 index the list. Level 3 and the 7 tried here give the extreme revision, and a
  // negative level gives none.
  EXPECT_EQ(song.Revision(1, true), "n1");
  EXPECT_EQ(song.Revision(3, false), "full-x1");
  EXPECT_EQ(song.Revision(7, true), "x1");
  EXPECT_EQ(song.Revision(0, false), std::nullopt);  // no full-song revisions
  EXPECT_EQ(song.Revision(-1, true), std::nullopt);
  song.chartRevisions = std::vector<std::string>{"e1"};
  EXPECT_EQ(song.Revision(0, true), "e1");
  EXPECT_EQ(song.Revision(2, true), std::nullopt);  // a short list from outside data is not a crash
}

TEST(Song, ResourcePathsOnlyFromSafeIds) {
  Song song;
  song.id = "ketra-lom";
  EXPECT_EQ(song.ResourcePath("Tiko/Covers/"), "Tiko/Covers/ketra-lom");
  // The id becomes part of a path, so a bad one yields no path at all.
  for (const char* id : {"", "../catalog", "Ketra", "ketra/lom", "ketra-lom\n", "-ketra"}) {
    song.id = id;
    EXPECT_EQ(song.ResourcePath("Tiko/Lyrics/"), std::nullopt) << id;
  }
}

TEST(Catalog, AbsentKeysReadAsZeroValuesAndListsAsNone) {
  auto catalog = JsonRead<Catalog>(R"({"schema":2,"songs":[{"id":"neon","chartRevisions":["a","b","c"],
      "packageFiles":[{"name":"easy.json","sha256":"ab","bytes":12}],"waveform":[0.65,1]}]})");
  ASSERT_EQ(catalog.songs.size(), 1u);
  const Song& song = catalog.songs[0];
  EXPECT_EQ(song.id, "neon");
  EXPECT_EQ(song.chapter, 0);
  EXPECT_FALSE(song.fullCharts.has_value());
  ASSERT_TRUE(song.packageFiles.has_value());
  EXPECT_EQ((*song.packageFiles)[0].bytes, 12);
  // Absent lists are written as null and 1 becomes 1.0, so the comparison starts from written
  // text, not from the input.
  std::string text = JsonWrite(catalog);
  EXPECT_NE(text.find(R"("fullCharts":null)"), std::string::npos);
  EXPECT_NE(text.find(R"("waveform":[0.65,1.0])"), std::string::npos);
  EXPECT_EQ(JsonWrite(JsonRead<Catalog>(text)), text);
}

}  // namespace
}  // namespace tiko

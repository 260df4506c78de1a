// The built-in catalog and everything it points at, as the build generated them.

#include <gtest/gtest.h>

#include <set>

#include "base/Json.h"
#include "base/Sha256.h"
#include "content/AudioCodecs.h"
#include "content/BuiltContent.h"
#include "core/catalog/Catalog.h"
#include "core/chart/ChartData.h"
#include "core/lyrics/LyricData.h"
#include "core/lyrics/LyricTimeline.h"
#include "core/session/RhythmSession.h"

namespace tiko::content {
namespace {

using namespace testing;

Catalog BuiltCatalog() { return JsonRead<Catalog>(Text(Asset("Tiko/catalog.json"))); }

// Takes the resource path as the catalog stores it, without the extension, which is added here.
ChartData ChartAt(const std::string& resource) { return JsonRead<ChartData>(Text(Asset(resource + ".json"))); }

TEST(BuiltCatalog, HoldsTwelveSongsAcrossThreeChaptersWithTheRuleSongs) {
  const Catalog catalog = BuiltCatalog();
  EXPECT_EQ(catalog.schema, 1);
  ASSERT_EQ(catalog.songs.size(), 12u);
  std::set<std::string> ids;
  std::set<int> chapters;
  for (const Song& song : catalog.songs) {
    ids.insert(song.id);
    chapters.insert(song.chapter);
  }
  for (const char* id : {"ketra-lom", "vind-rost", "samo-tirel-eng", "nakvedo"}) EXPECT_TRUE(ids.contains(id)) << id;
  EXPECT_EQ(chapters, (std::set<int>{1, 2, 3}));
  for (const Song& song : catalog.songs) {
    // The four rule songs must have no unlock level above zero, and the other eight must have one,
    // so the comparison fails in both directions.
    const bool ruleSong =
        song.id == "ketra-lom" || song.id == "vind-rost" || song.id == "samo-tirel-eng" || song.id == "nakvedo";
    EXPECT_EQ(song.unlockLevel > 0, !ruleSong) << song.id;
  }
}

TEST(BuiltCatalog, RecordsFollowTheCatalogForm) {
  for (const Song& song : BuiltCatalog().songs) {
    SCOPED_TRACE(song.id);
    EXPECT_TRUE(song.packageRevision.empty());
    EXPECT_FALSE(song.packageFiles.has_value());
    EXPECT_TRUE(song.HasFullCharts());
    EXPECT_GE(song.duration, 60);
    EXPECT_LE(song.duration, 150);
    ASSERT_EQ(song.charts.size(), 3u);
    // Levels index the chart lists in the order easy, normal, hard, and the file names are derived
    // from the song id and that order. Reordering a list would therefore fail here even if every
    // file existed.
    for (int level = 0; level < 3; ++level) {
      const std::string key = level == 0 ? "easy" : level == 1 ? "normal" : "hard";
      EXPECT_EQ(song.charts[static_cast<std::size_t>(level)], "Tiko/Charts/" + song.id + "-" + key);
      EXPECT_EQ((*song.fullCharts)[static_cast<std::size_t>(level)], "Tiko/Charts/" + song.id + "-full-" + key);
      EXPECT_TRUE((*song.fullChartRevisions)[static_cast<std::size_t>(level)].starts_with("full-"));
      EXPECT_FALSE((*song.chartRevisions)[static_cast<std::size_t>(level)].starts_with("arcade-"));
    }
    // A song under 120 seconds has no arcade excerpt and stores zero for both fields. Longer songs
    // need an excerpt of 120 to 140 seconds that ends within the recording, with a millisecond of
    // slack for rounding.
    if (song.duration < 120) {
      EXPECT_EQ(song.arcadeStart, 0);
      EXPECT_EQ(song.arcadeDuration, 0);
    } else {
      EXPECT_GE(song.arcadeDuration, 120);
      EXPECT_LE(song.arcadeDuration, 140);
      EXPECT_LE(song.arcadeStart + song.arcadeDuration, song.duration + 0.001);
    }
    // The recording id is the hash of the backing file's bytes, so encoding the audio again
    // changes it even if it sounds the same. Charts and lyrics carry the same id and must be
    // regenerated with it.
    EXPECT_EQ(song.recordingId, Sha256FileHex(Asset(song.backing + ".ogg")));
    EXPECT_TRUE(IsSha256Hex(song.recordingId));
    EXPECT_EQ(song.webId.size(), 16u);
    EXPECT_FALSE(song.waveform.empty());
  }
}

TEST(BuiltCatalog, EveryChartBuildsASessionAndMatchesItsRecording) {
  for (const Song& song : BuiltCatalog().songs) {
    for (int level = 0; level < 3; ++level) {
      for (bool arcade : {true, false}) {
        const std::string& path =
            arcade ? song.charts[static_cast<std::size_t>(level)] : (*song.fullCharts)[static_cast<std::size_t>(level)];
        SCOPED_TRACE(path);
        const ChartData chart = ChartAt(path);
        EXPECT_EQ(TextOf(chart.chart_revision), *song.Revision(level, arcade));
        EXPECT_EQ(TextOf(chart.source_sha256), song.recordingId);
        EXPECT_EQ(TextOf(chart.song_id), song.id);
        // Building the session is the check itself: a chart it rejects throws, and the trace names
        // the path.
        EXPECT_NO_THROW(RhythmSession(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood));
        EXPECT_DOUBLE_EQ(chart.source_start, arcade ? song.arcadeStart : 0.0);
        // An arcade duration of zero means the whole song. A 100 second song expects 100 for both
        // charts, while a 140 second song with a 125 second excerpt expects 125 for arcade and 140
        // for full.
        EXPECT_DOUBLE_EQ(chart.duration, arcade && song.arcadeDuration > 0 ? song.arcadeDuration : song.duration);
        ASSERT_TRUE(chart.kick_times && chart.beat_times && chart.sections);
        EXPECT_FALSE(chart.kick_times->empty());
      }
    }
  }
}

TEST(BuiltCatalog, NormalAndHardChartsUseEveryKindTheirDifficultyAllows) {
  for (const Song& song : BuiltCatalog().songs) {
    // Starts at level 1, so easy charts are free to leave kinds out.
    for (int level = 1; level < 3; ++level) {
      const ChartData chart = ChartAt(song.charts[static_cast<std::size_t>(level)]);
      std::set<std::string> kinds;
      for (const auto& note : *chart.notes) kinds.insert(*note.kind);
      std::set<std::string> wanted{"tap", "hold", "hold_swipe", "swipe", "slide"};
      // Small cards begin at hard; the audit refuses them below.
      if (level == 2) wanted.insert("small");
      // Compares whole sets, so an unexpected kind fails just as a missing one does.
      EXPECT_EQ(kinds, wanted) << song.id << " level " << level;
    }
  }
}

TEST(BuiltCatalog, LyricsFollowTheRecordingAndTheSungWords) {
  for (const Song& song : BuiltCatalog().songs) {
    SCOPED_TRACE(song.id);
    const LyricData lyrics = JsonRead<LyricData>(Text(Asset("Tiko/Lyrics/" + song.id + ".json")));
    EXPECT_EQ(lyrics.id, song.id);
    EXPECT_EQ(lyrics.recordingId, song.recordingId);
    EXPECT_NO_THROW(LyricTimeline{lyrics});
    // The full chart carries the measured words; the lyrics show the same words at the same times.
    const ChartData full = ChartAt((*song.fullCharts)[0]);
    // Both word lists are optional, so their presence and equal length must be asserted before the
    // loop indexes them in step.
    ASSERT_TRUE(lyrics.woerter && full.vocal_words);
    ASSERT_EQ(lyrics.woerter->size(), full.vocal_words->size());
    for (std::size_t w = 0; w < lyrics.woerter->size(); ++w) {
      // Only the times are compared, word by word and without the tolerance used for audio
      // lengths, so both files must hold the same measured values.
      EXPECT_DOUBLE_EQ((*lyrics.woerter)[w].start, (*full.vocal_words)[w].start);
      EXPECT_DOUBLE_EQ((*lyrics.woerter)[w].ende, (*full.vocal_words)[w].end);
    }
  }
}

TEST(BuiltCatalog, StemsDecodeWithEqualRateAndLength) {
  for (const Song& song : BuiltCatalog().songs) {
    SCOPED_TRACE(song.id);
    const Pcm backing = DecodeOgg(Bytes(Asset(song.backing + ".ogg")));
    const Pcm drums = DecodeOgg(Bytes(Asset(song.drums + ".ogg")));
    // Rate and channel count must match exactly, while lengths may differ by up to 30 ms, which is
    // 1440 frames at 48000 Hz.
    EXPECT_EQ(backing.rate, drums.rate);
    EXPECT_EQ(backing.channels, drums.channels);
    EXPECT_NEAR(backing.Seconds(), drums.Seconds(), 0.03);
    // The catalog's duration is held to the decoded audio as well, since the full charts take
    // their length from it.
    EXPECT_NEAR(backing.Seconds(), song.duration, 0.03);
  }
}

}  // namespace
}  // namespace tiko::content

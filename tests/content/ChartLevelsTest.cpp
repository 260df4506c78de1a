// The four difficulties of every song as the build wrote them: each level denser than the one
// below, with a shorter gap for each thumb and more chords, extreme well above hard.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/Json.h"
#include "content/BuiltContent.h"
#include "content/ChartMaker.h"
#include "content/ContentChecks.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/SongFeed.h"
#include "core/chart/ChartData.h"

namespace tiko::content {
namespace {

using namespace testing;

const char* kFeed = "assets/spiel/20261016-3d/tiko/catalog/zelm-6.json";

ChartData Read(const std::string& path) { return JsonRead<ChartData>(Text(path)); }

// Every song's charts by package file stem ("easy" .. "full-extreme"), the built-in ones from the
// assets and the packages from the server's files.
std::map<std::string, std::map<std::string, ChartData>> AllCharts() {
  std::map<std::string, std::map<std::string, ChartData>> songs;
  const char* levels[] = {"easy", "normal", "hard"};
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  for (const Song& song : catalog.songs)
    for (const char* level : levels)
      for (const std::string prefix : {"", "full-"})
        songs[song.id][prefix + level] = Read(Asset("Tiko/Charts/" + song.id + "-" + prefix + level + ".json"));
  const std::string origin = Server().Origin();
  const SongFeed feed = JsonRead<SongFeed>(Text(ServerFile(kFeed)));
  for (const Song& song : *feed.songs)
    for (const auto& file : *song.packageFiles)
      if (file.name.ends_with(".json") && file.name != "lyrics.json")
        songs[song.id][file.name.substr(0, file.name.size() - 5)] =
            Read(ServerFile(song.packageBase.substr(origin.size() + 1) + file.name));
  return songs;
}

TEST(ChartLevels, EveryLevelIsDenserQuickerAndRicherInChordsThanTheOneBelow) {
  const auto songs = AllCharts();
  ASSERT_EQ(songs.size(), 18u);
  int extremeSongs = 0;
  for (const auto& [id, charts] : songs) {
    for (const std::string prefix : {"", "full-"}) {
      SCOPED_TRACE(id + " " + prefix);
      const ChartData* easier = nullptr;
      for (const char* level : {"easy", "normal", "hard", "extreme"}) {
        const auto found = charts.find(prefix + level);
        if (found == charts.end()) continue;
        const ChartData& chart = found->second;
        if (easier) {
          EXPECT_GT(NotesPerSecond(chart), NotesPerSecond(*easier)) << level;
          EXPECT_LT(ShortestThumbGap(chart), ShortestThumbGap(*easier)) << level;
          EXPECT_GT(ChordCount(chart), ChordCount(*easier)) << level;
        }
        easier = &chart;
      }
      if (charts.contains(prefix + "extreme")) {
        EXPECT_GE(NotesPerSecond(charts.at(prefix + "extreme")), 1.15 * NotesPerSecond(charts.at(prefix + "hard")));
        ++extremeSongs;
      }
    }
  }
  EXPECT_GE(extremeSongs, 2);
}

TEST(ChartLevels, EveryHardAndExtremeChartStrikesChordsAtChorusDownbeats) {
  for (const auto& [id, charts] : AllCharts())
    for (const auto& [key, chart] : charts) {
      if (!key.ends_with("hard") && !key.ends_with("extreme")) continue;
      EXPECT_GE(ChordCount(chart), 1) << id << " " << key;
      // Every chorus opens on a chord: two notes struck together on its downbeat.
      int choruses = 0;
      for (const SongSection& section : *chart.sections) {
        if (section.energy < 0.72f || section.start <= 0) continue;
        ++choruses;
        const auto struck = std::count_if(chart.notes->begin(), chart.notes->end(),
                                          [&](const NoteData& n) { return std::abs(n.time - section.start) < 0.001; });
        EXPECT_EQ(struck, 2) << id << " " << key << " at " << section.start;
      }
      EXPECT_GE(choruses, 2) << id << " " << key;
    }
}

// The thumb gap of each level in sixteenths: the audit's gap rounded up to the grid, one more
// than the next harder level's.
TEST(ChartLevels, ThumbGapsStepApartOnEveryTempo) {
  struct Case {
    double bpm;
    int easy, normal, hard, extreme;
  };
  for (const Case& c : {Case{86, 5, 4, 3, 2}, Case{132, 5, 4, 3, 2}, Case{160, 6, 5, 4, 3}, Case{60, 5, 4, 3, 2}}) {
    const double sixteenth = 60.0 / c.bpm / 4;
    EXPECT_EQ(ThumbGapSteps(0, sixteenth), c.easy) << c.bpm;
    EXPECT_EQ(ThumbGapSteps(1, sixteenth), c.normal) << c.bpm;
    EXPECT_EQ(ThumbGapSteps(2, sixteenth), c.hard) << c.bpm;
    EXPECT_EQ(ThumbGapSteps(3, sixteenth), c.extreme) << c.bpm;
  }
}

TEST(ChartLevels, TheGeneratorsCheckNamesLevelsThatDoNotRise) {
  GeneratedSong song;
  song.plan.id = "worked";
  const auto charts = AllCharts().at("lumo-tares");
  for (const char* key : {"easy", "normal", "hard", "extreme"}) song.charts[key] = charts.at(key);
  EXPECT_EQ(CheckLevels(song), Problems{});
  std::swap(song.charts["hard"], song.charts["extreme"]);
  EXPECT_EQ(CheckLevels(song), (Problems{"worked/extreme: not denser than the level below",
                                         "worked/extreme: shortest thumb gap not below the level below",
                                         "worked/extreme: not more chords than the level below",
                                         "worked/extreme: less than 15 % denser than hard"}));
}

}  // namespace
}  // namespace tiko::content

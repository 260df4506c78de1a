// The stand-in server's demo packages: they must install for real, so every rule a download
// meets holds for them.

#include <gtest/gtest.h>

#include <set>

#include "base/Json.h"
#include "base/Sha256.h"
#include "content/BuiltContent.h"
#include "content/ContentChecks.h"
#include "core/catalog/AppUpdateInfo.h"
#include "core/catalog/AppUpdateRules.h"
#include "core/catalog/Catalog.h"
#include "core/catalog/CatalogRules.h"
#include "core/catalog/SongFeed.h"
#include "core/catalog/SongPackage.h"
#include "core/chart/ChartAudit.h"
#include "core/chart/ChartData.h"
#include "core/lyrics/LyricData.h"
#include "core/session/RhythmSession.h"

namespace tiko::content {
namespace {

using namespace testing;

// Puts the feed, song packages, covers and update manifest that the build wrote for the server
// through the same core rules and parsers the tests include. FeedSongs reads the songs from the
// feed, and PackageFolderOf turns a song's package address into the local folder where its files
// are opened. Most tests loop over those songs, and deliberately broken input shows that the
// checks also refuse.
const char* kFeed = "assets/spiel/20261016-3d/tiko/catalog/zelm-6.json";

std::vector<Song> FeedSongs() {
  const JsonValue feed = JsonParse(Text(ServerFile(kFeed)));
  std::vector<Song> songs;
  for (const auto& entry : feed.at("songs")) {
    // A fresh Song for each entry, so a field absent from one entry cannot keep the value of the
    // one before.
    Song song;
    FromJsonInto(entry, song);
    songs.push_back(song);
  }
  return songs;
}

// Cuts the server origin and the slash after it from the package address; what remains is the path
// below the server's content folder. It relies on the address starting with that origin: an origin
// of 20 characters makes the path begin at index 21.
std::string PackageFolderOf(const Song& song) {
  const std::string origin = Server().Origin();
  return ServerFile(song.packageBase.substr(origin.size() + 1));
}

TEST(DemoPackages, FeedHeadIsUsable) {
  const JsonValue feed = JsonParse(Text(ServerFile(kFeed)));
  EXPECT_EQ(feed.at("schema"), 1);
  EXPECT_GE(feed.at("revision").get<int>(), 1);
  // 129 is also the version the update test below takes for the app, so the feed may not demand a
  // newer one.
  EXPECT_LE(feed.at("minVersionCode").get<int>(), 129);
  EXPECT_GE(FeedSongs().size(), 6u);
}

TEST(DemoPackages, FeedPassesTheFeedRules) {
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  const SongFeed feed = JsonRead<SongFeed>(Text(ServerFile(kFeed)));
  // Caught here so that the failure shows the rule's own message.
  try {
    CatalogRules::Validate(feed, catalog, Server());
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
  // The app merges it into the built-in catalog: every feed song is new there.
  const Catalog merged = CatalogRules::Merge(catalog, feed, Server());
  // The sizes add up only if no feed song replaced or dropped a built-in one.
  EXPECT_EQ(merged.songs.size(), catalog.songs.size() + feed.songs->size());
  EXPECT_EQ(CheckFeed(feed, catalog, Server()), Problems{});

  // The generator's check names the refusal, so a broken feed fails the build with a reason.
  SongFeed broken = feed;
  // Repeating the first song gives two entries with the same id and revision, and the check must
  // report the refusal's exact text.
  broken.songs->push_back(broken.songs->front());
  EXPECT_EQ(CheckFeed(broken, catalog, Server()), Problems{"feed refused: Ungültiger Song im Spielkatalog."});
  // The feed itself is intact here; its package addresses just do not belong to this other server.
  EXPECT_EQ(CheckFeed(feed, catalog, GameServer{"127.0.0.1", 443}), Problems{"feed refused: Ungültige Paketadresse."});
}

TEST(DemoPackages, ManifestsPassThePackageRulesAndEveryFileVerifies) {
  const Catalog catalog = JsonRead<Catalog>(Text(Asset("Tiko/catalog.json")));
  for (const Song& song : FeedSongs()) {
    SCOPED_TRACE(song.id);
    EXPECT_NO_THROW(
        SongPackage::Validate(song.packageRevision, song.packageBase, song.packageFiles, song.chartsOnly, Server()));
    EXPECT_TRUE(song.packageRevision.starts_with(song.id + "-"));
    EXPECT_GE(song.unlockLevel, 1);
    EXPECT_TRUE(song.website.starts_with(Server().Origin() + "/song/"));
    EXPECT_EQ(song.backing, "backing.ogg");
    EXPECT_EQ(song.drums, "drums.ogg");
    for (const Song& builtIn : catalog.songs) EXPECT_NE(builtIn.id, song.id);
    // Checks each file on disk against its own manifest entry, so a file changed without its entry
    // fails.
    for (const auto& file : *song.packageFiles)
      EXPECT_TRUE(SongPackage::Verify(JoinPath(PackageFolderOf(song), file.name), file)) << file.name;
    // The envelope ships with the app's assets although the package lies on the server, and it is
    // named by revision: a new revision needs a new envelope file.
    EXPECT_TRUE(FileExists(Asset("Tiko/RadioEnvelopes/" + song.packageRevision + ".bytes")));
    // Cover and preview go by webId, not by the song id used elsewhere.
    EXPECT_TRUE(FileExists(ServerFile("assets/covers/" + song.webId + ".jpg")));
    EXPECT_TRUE(FileExists(ServerFile("assets/previews/" + song.webId + ".mp3")));
  }
}

TEST(DemoPackages, ChartsPassTheAuditAndBuildSessions) {
  for (const Song& song : FeedSongs()) {
    ASSERT_TRUE(song.HasFullCharts()) << song.id;
    EXPECT_GE(song.arcadeDuration, 120);
    // The extra thousandth allows for rounding of the stored duration.
    EXPECT_LE(song.arcadeDuration, 140.001);
    for (const auto& file : *song.packageFiles) {
      // Every JSON file of a package is a chart except the lyrics, which are read after the loop.
      if (!file.name.ends_with(".json") || file.name == "lyrics.json") continue;
      SCOPED_TRACE(song.id + "/" + file.name);
      const ChartData chart = JsonRead<ChartData>(Text(JoinPath(PackageFolderOf(song), file.name)));
      // The audit returns its complaints as a list, so an empty list is a pass and a failure
      // prints them all.
      EXPECT_EQ(ChartAudit::Validate(chart), std::vector<std::string>{});
      EXPECT_NO_THROW(RhythmSession(chart, RhythmSession::DefaultLateGood, RhythmSession::EarlyGood));
      // Charts, lyrics and song must name the same recording, which ties the note and word times
      // to the audio they were made for.
      EXPECT_EQ(TextOf(chart.source_sha256), song.recordingId);
      EXPECT_EQ(chart.FullSong(), file.name.starts_with("full-"));
    }
    const LyricData lyrics = JsonRead<LyricData>(Text(JoinPath(PackageFolderOf(song), "lyrics.json")));
    EXPECT_EQ(lyrics.recordingId, song.recordingId);
  }
}

// What the feed rules demand of every song of a downloadable feed.
TEST(DemoPackages, FeedSongsHaveTheFormTheFeedRulesDemand) {
  std::set<std::string> ids, revisions;
  for (const Song& song : FeedSongs()) {
    SCOPED_TRACE(song.id);
    EXPECT_TRUE(SongPackage::SafeId(song.id));
    // insert reports false for a value already in the set, which catches a duplicate.
    EXPECT_TRUE(ids.insert(song.id).second);
    EXPECT_TRUE(revisions.insert(song.packageRevision).second);
    EXPECT_FALSE(song.title.empty());
    EXPECT_LE(song.title.size(), 100u);
    EXPECT_LE(song.genre.size(), 80u);
    EXPECT_EQ(song.webId.size(), 16u);
    EXPECT_EQ(song.webId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_GE(song.duration, 20);
    EXPECT_LE(song.duration, 900);
    EXPECT_LE(song.unlockLevel, 100);
    ASSERT_TRUE(song.chartRevisions.has_value());
    // One revision each for easy, normal and hard; extreme has fields of its own.
    EXPECT_EQ(song.chartRevisions->size(), 3u);
    EXPECT_TRUE(IsSha256Hex(song.recordingId));
    // The arcade excerpt must end within the recording, give or take a millisecond.
    EXPECT_LE(song.arcadeStart + song.arcadeDuration, song.duration + 0.001);
    std::set<std::string> names;
    for (const auto& file : *song.packageFiles) names.insert(file.name);
    for (int level = 0; level < 3; ++level) {
      const std::string key = level == 0 ? "easy" : level == 1 ? "normal" : "hard";
      // The song names its chart by a path with the id and no extension, while the package file
      // has neither: for level 1, a path ending in "-full-normal" goes with full-normal.json.
      EXPECT_EQ((*song.fullCharts)[static_cast<std::size_t>(level)], "Tiko/Charts/" + song.id + "-full-" + key);
      EXPECT_TRUE(names.contains("full-" + key + ".json"));
      EXPECT_TRUE(SongPackage::SafeId((*song.fullChartRevisions)[static_cast<std::size_t>(level)]));
      EXPECT_TRUE(SongPackage::SafeId((*song.chartRevisions)[static_cast<std::size_t>(level)]));
    }
    // Either extreme revision alone is enough to demand both extreme charts, short and full.
    if (!song.extremeChartRevision.empty() || !song.fullExtremeChartRevision.empty()) {
      EXPECT_TRUE(song.HasExtreme());
      EXPECT_TRUE(names.contains("extreme.json") && names.contains("full-extreme.json"));
    }
  }
}

TEST(DemoPackages, SomePackagesCarryExtremeCharts) {
  int extreme = 0;
  for (const Song& song : FeedSongs())
    if (song.HasExtreme()) ++extreme;
  // Without one such song the extreme checks above would pass without testing anything.
  EXPECT_GE(extreme, 1);
}

TEST(DemoPackages, CoversStayBelowTheDownloadLimitAndOneNeedsScalingDown) {
  int large = 0;
  for (const Song& song : FeedSongs()) {
    const std::string path = ServerFile("assets/covers/" + song.webId + ".jpg");
    // The limit is 2 MiB, inclusive.
    EXPECT_LE(FileLength(path), 2'097'152);
    const auto bytes = Bytes(path);
    // The frame size of a baseline JPEG: the SOF0 marker carries height and width.
    for (std::size_t i = 0; i + 8 < bytes.size(); ++i)
      if (bytes[i] == 0xff && bytes[i + 1] == 0xc0) {
        // After the two marker bytes come two of length, one of precision and two of height, so
        // the width starts at offset 7, high byte first: 0x05 0x00 is 1280.
        const int width = bytes[i + 7] << 8 | bytes[i + 8];
        if (width > 1024) ++large;
        // Only the first frame marker counts, so each cover adds at most one.
        break;
      }
  }
  EXPECT_GE(large, 1);
}

TEST(DemoPackages, UpdateManifestIsValidAndNotNewerThanTheApp) {
  const AppUpdateInfo info = JsonRead<AppUpdateInfo>(Text(ServerFile("tiko/version.json")));
  EXPECT_TRUE(AppUpdateRules::Valid(info, Server()));
  // The server's manifest must not offer an update to an app already at 129.
  EXPECT_FALSE(AppUpdateRules::Newer(info, 129, Server()));
}

}  // namespace
}  // namespace tiko::content

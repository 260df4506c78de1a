// Installed songs and playable variants on the real headless game: the saved list across a
// restart, which record a page plays, whose stems a start hears, and the stems of a package
// loaded into the audio clock.

#include <gtest/gtest.h>

#include "content/AudioCodecs.h"
#include "core/chart/ChartData.h"
#include "engine/audio/AudioClip.h"
#include "game/library/LibraryGame.h"

namespace tiko::test {
namespace {

// Covers what the game does with songs installed from a feed: remembering them, choosing which
// revision to play and loading their stems. A scripted server provides two feeds, the second
// announcing newer revisions, and faults on it stand for a package that cannot be fetched or for
// being offline. The installed list is a file in the test's folder, so a restart is played by
// dropping the app and booting again over the same folder. Stem tests run the game's own loader to
// its end and judge it by the message it leaves and by the downloaded state.
class InstalledSongsTest : public LibraryGame {
 protected:
  // Boots with the first feed and installs "lumo-tares" from it.
  void BootWithFirstInstalled() {
    Boot();
    InstallNow(*CatalogSong("lumo-tares"));
  }
  // "lumo-tares" r1 installed, then a catalog whose r2 cannot be fetched: the catalog's record.
  Song NewerRevisionAnnounced() {
    BootWithFirstInstalled();
    // Set before the refresh: the new feed then announces r2, but its files cannot be fetched, so
    // r1 stays the installed one.
    server->SetFault(std::string(kSongsPath) + "lumo-tares-r2/", {.status = 503});
    ScriptFeed(FeedText(kSecondFeedFile));
    Refresh();
    return *CatalogSong("lumo-tares");
  }
  std::string Installed() const { return JoinPath(folder.Path(), "tiko-installed-catalog.json"); }
  // Runs the stem loader to its end; the error message it left ("" for none).
  std::string LoadStems(const Song& song) {
    // A message left from an earlier load would otherwise be taken for this one's result.
    game->errorMessage.clear();
    auto handle = game->StartRoutine(game->LoadDownloadedAudio(song));
    EXPECT_TRUE(RunUntilWithin([&] { return !handle.IsRunning(); }));  // the stems decode on workers
    return game->errorMessage;
  }
};

TEST_F(InstalledSongsTest, AnInstallIsRememberedAndSurvivesARestart) {
  BootWithFirstInstalled();
  ASSERT_EQ(game->installedSongs.count("lumo-tares"), 1u);
  const SongFeed saved = JsonRead<SongFeed>(ReadText(Installed(), 4 << 20));
  EXPECT_EQ(saved.schema, 1);
  EXPECT_EQ(saved.minVersionCode, 31);
  EXPECT_EQ(saved.revision, 1);
  ASSERT_EQ(saved.songs->size(), 1u);
  // The whole feed record is written, package revision included, because after a restart that
  // revision tells which package belongs to the song.
  EXPECT_EQ(saved.songs->front().packageRevision, "lumo-tares-r1");

  // The first app has to be gone before the second boots, so that nothing but the files in the
  // folder carries over.
  app.reset();
  server->SetFault(kFeedFile, {.status = 503});  // offline: only the saved files count
  Boot();
  EXPECT_EQ(game->installedSongs.at("lumo-tares").packageRevision, "lumo-tares-r1");
  EXPECT_TRUE(game->SongReady(*CatalogSong("lumo-tares")));
}

TEST_F(InstalledSongsTest, ADamagedListFallsBackToItsPreviousCopy) {
  BootWithFirstInstalled();
  const std::string good = ReadText(Installed(), 4 << 20);
  // Dropped before the files are changed by hand, so that the running game cannot write over them.
  app.reset();
  WriteText(Installed() + ".previous", good);
  // Not valid JSON, so the list cannot be read and the copy beside it has to supply the song.
  WriteText(Installed(), "{damaged");
  Boot();
  EXPECT_EQ(game->installedSongs.count("lumo-tares"), 1u);
}

TEST_F(InstalledSongsTest, OnlyAnEarlierRecordOfTheSameRecordingAndWebIdIsOffered) {
  const Song second = NewerRevisionAnnounced();
  // The starting point for the cases below: with the same recording and web id, the installed r1
  // is played in place of the announced r2.
  ASSERT_EQ(game->PlayableSong(second).packageRevision, "lumo-tares-r1");
  struct Case {
    const char* name;
    void (*change)(Song&);
  };
  const Case cases[] = {
      {"other web id", [](Song& s) { s.webId = "0123456789abcdef"; }},
      {"other recording", [](Song& s) { s.recordingId = "other-recording"; }},
  };
  const Song first = game->installedSongs.at("lumo-tares");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the untouched record and changes a single field, so a refusal
    // can be laid to that field alone.
    Song changed = first;
    c.change(changed);
    game->installedSongs["lumo-tares"] = changed;
    // Once the installed record no longer fits, the catalog's own record is returned, and as its
    // package was not fetched the song is not ready.
    EXPECT_EQ(game->PlayableSong(second).packageRevision, "lumo-tares-r2");
    EXPECT_FALSE(game->SongReady(second));
  }
}

TEST_F(InstalledSongsTest, AnOlderInstalledPackageKeysRecordsByTheChartItPlays) {
  const Song newer = NewerRevisionAnnounced();
  ASSERT_EQ(game->PlayableSong(newer).packageRevision, "lumo-tares-r1");
  for (bool arcade : {true, false}) {
    SCOPED_TRACE(arcade ? "arcade" : "full song");
    const std::string file = JoinPath(Songs("lumo-tares-r1"), arcade ? "easy.json" : "full-easy.json");
    // Full-song charts may be absent from a package, so that round is skipped; a missing arcade
    // chart fails the test.
    if (!FileExists(file)) {
      EXPECT_FALSE(arcade) << "an arcade chart is in every package";
      continue;
    }
    // Takes the revision from the chart file in the installed package, the one that is really
    // played, and not from the catalog's record.
    const std::string played(TextOf(JsonRead<ChartData>(ReadText(file, 16 << 20)).chart_revision));
    // If both revisions were equal, the key check below would pass whichever of them the game
    // used.
    ASSERT_NE(played, newer.Revision(0, arcade)) << "the catalog announces a newer chart";
    EXPECT_EQ(game->ScoreKey("lumo-tares", 0, arcade), "lumo-tares:easy:" + played + ":score-5");
  }
}

TEST_F(InstalledSongsTest, AudioComesFromTheBuiltInStemsForAChartsOnlyPackage) {
  Boot();
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  const Song orlen = *CatalogSong("orlen-vase");
  ASSERT_TRUE(orlen.chartsOnly);
  EXPECT_EQ(game->PlayableSong(orlen).packageRevision, "orlen-vase-c2");
  const Song audio = game->AudioSong(orlen);
  // An empty package revision marks the built-in audio: the charts come from package c2, while the
  // stems are the ones named in the song itself.
  EXPECT_TRUE(audio.packageRevision.empty());
  EXPECT_EQ(audio.backing, orlen.backing);
}

TEST_F(InstalledSongsTest, SameAudioComparesStemDigestsAndSizesOrBuiltInNames) {
  Boot();
  const Song first = FeedSong(kFeedFile, "lumo-tares");
  const Song second = FeedSong(kSecondFeedFile, "lumo-tares");
  const Song other = FeedSong(kFeedFile, "fenra-mol");
  const Song chartsOnly = FeedSong(kSecondFeedFile, "orlen-vase");
  Song renamed = chartsOnly;
  renamed.drums = "Tiko/Audio/other-drums";
  // Same song and same stems but for one byte in the size of the drums, which is enough to make it
  // different audio.
  Song resized = second;
  for (PackageFile& entry : *resized.packageFiles)
    if (entry.name == "drums.ogg") entry.bytes += 1;
  struct Case {
    const char* name;
    std::optional<Song> a, b;
    bool same;
  };
  // Packages with music are compared by their stem files, charts-only ones by their built-in
  // names, and one of each kind never matches. Neither does an absent song.
  const Case cases[] = {
      {"two revisions, equal stems", first, second, true},
      {"other song", first, other, false},
      {"one stem one byte longer", first, resized, false},
      {"charts-only, same names", chartsOnly, chartsOnly, true},
      {"charts-only, other drums", chartsOnly, renamed, false},
      {"charts-only and music", chartsOnly, first, false},
      {"absent", std::nullopt, first, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TikoGame::SameAudio(c.a, c.b), c.same) << c.name;
}

TEST_F(InstalledSongsTest, PackageStemsLoadOnceAndMustFitTheSongsDuration) {
  BootWithFirstInstalled();
  Song song = *CatalogSong("lumo-tares");
  ASSERT_EQ(LoadStems(song), "");
  ASSERT_NE(game->downloadedBacking, nullptr);
  EXPECT_EQ(game->downloadedId, "lumo-tares");
  EXPECT_EQ(game->downloadedRevision, "lumo-tares-r1");
  const auto loaded = game->downloadedBacking;
  ASSERT_EQ(LoadStems(song), "");
  // Comparing the pointers shows that the clip was kept; a second decode would have made a new
  // one.
  EXPECT_EQ(game->downloadedBacking, loaded);  // the same revision again: no second decode

  const double length = loaded->Length();
  struct Case {
    double duration;
    const char* error;
  };
  // The stems may differ from the announced duration by up to 0.15 s in either direction; 0.16 s
  // is refused.
  const Case cases[] = {
      {length - 0.15, ""},
      {length + 0.15, ""},
      {length - 0.16, "Die Musikspuren passen nicht zusammen."},
      {length + 0.16, "Die Musikspuren passen nicht zusammen."},
  };
  for (const Case& c : cases) {
    // Without this the revision already loaded would be kept, and the changed duration would not
    // be put to the test.
    game->ClearDownloadedAudio();
    song.duration = c.duration;
    EXPECT_EQ(LoadStems(song), c.error) << c.duration;
    // The id is set after a good load alone, so a refused one leaves nothing that looks loaded.
    EXPECT_EQ(game->downloadedId.has_value(), std::string(c.error).empty());
  }
}

TEST_F(InstalledSongsTest, StemsOfTwoSampleRatesDoNotBelongTogether) {
  BootWithFirstInstalled();
  Song song = *CatalogSong("lumo-tares");
  ASSERT_EQ(LoadStems(song), "");
  const auto backing = game->downloadedBacking;
  game->ClearDownloadedAudio();
  // Picks whichever of the two usual rates the backing does not have, so the clash holds for any
  // package in the feed.
  const int rate = backing->Rate() == 48000 ? 44100 : 48000;
  // Silence of the backing's length in two channels, hence the factor 2. With the length equal,
  // the sample rate is what the loader has to object to.
  content::Pcm drums{rate, 2, std::vector<float>(static_cast<std::size_t>(backing->Length() * rate) * 2, 0.0f)};
  WriteBytes(JoinPath(Songs("lumo-tares-r1"), "drums.ogg"), content::EncodeOgg(drums, 0.4f, "drums"));
  EXPECT_EQ(LoadStems(song), "Die Musikspuren passen nicht zusammen.");
  EXPECT_FALSE(game->downloadedId);
}

TEST_F(InstalledSongsTest, AMissingStemFailsToOpen) {
  BootWithFirstInstalled();
  Song song = *CatalogSong("lumo-tares");
  // Removed after the install, so the song is still listed as installed and the gap shows up when
  // the loader opens the file.
  DeleteFile(JoinPath(Songs("lumo-tares-r1"), "drums.ogg"));
  EXPECT_EQ(LoadStems(song), "Der heruntergeladene Song konnte nicht geöffnet werden.");
  EXPECT_FALSE(game->downloadedId);
}

}  // namespace
}  // namespace tiko::test

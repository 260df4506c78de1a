// The catalog refresh on the real headless game against its own stand-in server: the start-up
// refresh, faults on the feed, the background package updates, the catalog page and the timer of
// the collection's automatic check.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

constexpr const char* kUpToDate = "Deine Sammlung ist auf dem neuesten Stand.";
constexpr const char* kNoConnection = "Gerade keine Verbindung. Deine gespeicherten Songs bleiben verfügbar.";
// The trailing space lets a reason follow. The corrupted case compares just this beginning, the
// older revision case adds its full reason.
constexpr const char* kNotApplied = "Der Katalog konnte nicht übernommen werden. ";
constexpr const char* kUpdateWaits = "Ein Song-Update wartet auf Verbindung. Deine bisherigen Songs bleiben spielbar.";

bool HasText(engine::Object& root, const std::string& text) {
  for (auto* label : root.GetComponentsInChildren<engine::Text>(true))
    if (label->GetText() == text) return true;
  return false;
}

using CatalogRefreshTest = LibraryGame;

TEST_F(CatalogRefreshTest, StartUpFetchesTheFeedUncachedSavesItAndMergesItsSongs) {
  Boot();
  EXPECT_EQ(game->catalogMessage, kUpToDate);
  EXPECT_EQ(game->feedRevision, 1);
  // The feed brings six songs that the embedded catalog lacks; the embedded ones stay in the
  // merged list.
  EXPECT_EQ(game->catalog.songs.size(), game->embeddedCatalog.songs.size() + 6);
  ASSERT_NE(CatalogSong("lumo-tares"), nullptr);
  // Reading the saved file back shows that it parses as a feed and holds the revision now in use.
  EXPECT_EQ(JsonRead<SongFeed>(Saved()).revision, 1);
  // A leftover .next file would mean that the new feed had not fully taken the place of the saved
  // one.
  EXPECT_FALSE(FileExists(FeedPath(folder.Path()) + ".next"));
  // The log is kept in a local copy, so the iterator found in it stays valid through the checks
  // below.
  const auto requests = server->Requests();
  auto feed = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == kFeedFile; });
  ASSERT_NE(feed, requests.end());
  EXPECT_TRUE(feed->query.starts_with("check="));
  EXPECT_GT(std::stoll(feed->Parameter("check")), 1'700'000'000);
  EXPECT_EQ(feed->Header("Cache-Control"), "no-cache");
  // No background download for songs the player never loaded.
  EXPECT_TRUE(Fetched("lumo-tares-r1").empty());
}

TEST_F(CatalogRefreshTest, FaultsOnTheFeedKeepTheSavedCatalogAndItsFile) {
  struct Case {
    const char* name;
    server::Fault fault;
    // Body to serve in place of the scripted feed. The word first stands for the text of the first
    // feed file; without a value the case changes no script.
    std::optional<std::string> scripted;
    // Start of the expected message, so a case may leave out the detail that follows.
    std::string message;
  };
  // One byte past the limit, the smallest size that has to be refused.
  const std::string tooLarge(kCatalogFileLimit + 1, ' ');
  const Case cases[] = {
      {"stalled", {.stallAfter = 10}, {}, kNoConnection},
      {"cut short", {.truncateAfter = 100}, {}, kNoConnection},
      {"status 503", {.status = 503}, {}, kNoConnection},
      {"redirect", {.redirectTo = "/tiko/"}, {}, kNoConnection},
      {"corrupted", {.corrupt = true}, {}, kNotApplied},
      {"2,097,153 bytes", {}, tooLarge, "Der Katalog ist zu groß."},
      {"older revision",
       {},
       std::string("first"),
       std::string(kNotApplied) + "Eine ältere Katalogfassung wurde abgewiesen."},
  };
  Boot();
  // Revision 2 has to be in place before the loop, or the first feed would not count as older.
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  ASSERT_EQ(game->feedRevision, 2);
  const std::string saved = Saved();
  const std::size_t songs = game->catalog.songs.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case's fault is removed first, so that each case shows the effect of its own fault
    // alone.
    server->ClearFaults();
    server->SetFault(kFeedFile, c.fault);
    if (c.scripted) ScriptFeed(*c.scripted == "first" ? FeedText(kFeedFile) : *c.scripted);
    game->feedTimeoutSeconds = c.fault.stallAfter ? 2 : 15;  // a stalled feed ends at the limit
    Refresh();
    EXPECT_TRUE(game->catalogMessage.starts_with(c.message)) << game->catalogMessage;
    // File, song count and revision are compared with the state before the loop, so a case that
    // changed something fails here and not in a later one.
    EXPECT_EQ(Saved(), saved);
    EXPECT_EQ(game->catalog.songs.size(), songs);
    EXPECT_EQ(game->feedRevision, 2);
    EXPECT_FALSE(FolderExists(Songs("lumo-tares-r2")));
  }
}

TEST_F(CatalogRefreshTest, ACatalogUpdateInstallsChartsOnlyPackagesButNoMusicTheDeviceNeverHad) {
  Boot();
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  EXPECT_EQ(game->catalogMessage, kUpToDate);
  const Song* orlen = CatalogSong("orlen-vase");
  ASSERT_NE(orlen, nullptr);
  EXPECT_TRUE(orlen->chartsOnly);
  EXPECT_TRUE(game->packages->Ready(*orlen));
  EXPECT_EQ(game->installedSongs.count("orlen-vase"), 1u);
  // The feed also offers revision 2 of lumo-tares, but its music was never downloaded here, so
  // nothing is fetched and no update counts as pending.
  EXPECT_TRUE(Fetched("lumo-tares-r2").empty());
  EXPECT_FALSE(game->PendingSongUpdate());
}

TEST_F(CatalogRefreshTest, OnlyDownloadedMusicAndChartsOnlyPackagesUpdateWithoutAsking) {
  Boot();
  const Song second = FeedSong(kSecondFeedFile, "lumo-tares");
  // Only the id and recording change, so the package data stays that of a downloadable song while
  // the identity is one the game already ships.
  Song builtInMoved = second;  // a built-in recording that a feed moves into a music package
  const Song& builtIn = game->embeddedCatalog.songs.front();
  builtInMoved.id = builtIn.id;
  builtInMoved.recordingId = builtIn.recordingId;
  EXPECT_FALSE(game->ShouldUpdateAutomatically(second)) << "never downloaded";
  EXPECT_FALSE(game->ShouldUpdateAutomatically(builtInMoved)) << "built-in music only";
  EXPECT_TRUE(game->ShouldUpdateAutomatically(FeedSong(kSecondFeedFile, "orlen-vase"))) << "charts only";
  // The same song value was refused above and is accepted after the install, so the answer depends
  // on what the device holds and not on the feed record alone.
  InstallNow(*CatalogSong("lumo-tares"));
  EXPECT_TRUE(game->ShouldUpdateAutomatically(second)) << "an earlier revision is installed";
}

TEST_F(CatalogRefreshTest, ADownloadedSongFollowsItsNewRevisionReusingTheStems) {
  Boot();
  InstallNow(*CatalogSong("lumo-tares"));
  // A copy, because the refresh below replaces the catalog's songs; the new revision is looked up
  // afresh afterwards.
  const Song first = *CatalogSong("lumo-tares");
  ASSERT_TRUE(game->SongReady(first));
  server->ClearRequests();
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  EXPECT_EQ(game->catalogMessage, kUpToDate);
  const Song& second = *CatalogSong("lumo-tares");
  EXPECT_EQ(second.packageRevision, "lumo-tares-r2");
  EXPECT_TRUE(game->packages->Ready(second));
  for (const char* stem : {"backing.ogg", "drums.ogg"}) {
    // The list names the files requested from the revision 2 package. A stem missing from it, in a
    // package that is nevertheless ready, was taken from the earlier install.
    const auto fetched = Fetched("lumo-tares-r2");
    EXPECT_EQ(std::count(fetched.begin(), fetched.end(), std::string(stem)), 0) << stem;
  }
  EXPECT_EQ(game->PlayableSong(second).packageRevision, "lumo-tares-r2");
  EXPECT_EQ(game->installedSongs.at("lumo-tares").packageRevision, "lumo-tares-r2");
}

TEST_F(CatalogRefreshTest, AFailedSongUpdateKeepsTheOldRevisionPlayableAndWaitsOnTheCatalogPage) {
  Boot();
  InstallNow(*CatalogSong("lumo-tares"));
  // The feed itself arrives intact and one chart of the package is damaged, so the catalog moves
  // on to revision 2 while the install fails.
  server->SetFault(std::string(kSongsPath) + "lumo-tares-r2/easy.json", {.corrupt = true});
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  EXPECT_EQ(game->catalogMessage, kUpdateWaits);
  const Song& second = *CatalogSong("lumo-tares");
  // Ready asks about this exact revision, SongReady about a playable one. With r2 broken the first
  // is false, the second stays true, and PlayableSong falls back to r1.
  EXPECT_FALSE(game->packages->Ready(second));
  EXPECT_TRUE(game->SongReady(second));
  EXPECT_EQ(game->PlayableSong(second).packageRevision, "lumo-tares-r1");
  ASSERT_TRUE(game->PendingSongUpdate());
  EXPECT_EQ(game->PendingSongUpdate()->id, "lumo-tares");
  game->CatalogScreen();
  Frame(3);
  EXPECT_EQ(game->shellPage, "catalog");
  EXPECT_TRUE(HasText(game->menu->Owner(), "Song-Update laden · Lumo Tares"));
  EXPECT_TRUE(HasText(game->menu->Owner(), kUpdateWaits));
  app->SetRenderFrameInterval(1);
  Frame(30);
  Screenshot("catalog.png");
}

TEST_F(CatalogRefreshTest, ARefreshDuringARunAppliesItsCatalogOnlyAfterTheRun) {
  Boot();
  for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
    if (game->catalog.songs[i].id == "ketra-lom") game->songIndex = static_cast<int>(i);
  game->profile->arcadeMode = true;
  game->RequestSelectedStart(false, false);
  // The run has to be under way before the refresh starts, otherwise the new catalog could be
  // applied at once.
  ASSERT_TRUE(Until([&] { return game->playing; }, 2000)) << game->errorMessage;
  server->ClearRequests();
  ScriptFeed(FeedText(kSecondFeedFile));
  // Started without waiting for its end, since it can't finish while the run lasts.
  game->StartRoutine(game->RefreshCatalog(true, std::nullopt));
  ASSERT_TRUE(Until([&] { return FeedRequests() == 1; }));
  // The request has arrived, and 120 frames leave time for the answer. A revision still at 1 then
  // shows that applying waits for the run, not for the network.
  Frame(120);
  EXPECT_TRUE(game->catalogBusy);
  EXPECT_EQ(game->feedRevision, 1);
  // Ending the run is enough to let the waiting refresh finish; no second call is made.
  game->StopGameplay();
  ASSERT_TRUE(Until([&] { return !game->catalogBusy; }));
  EXPECT_EQ(game->feedRevision, 2);
}

TEST_F(CatalogRefreshTest, TheSelectedSongStaysSelectedAcrossASwap) {
  Boot();
  for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
    if (game->catalog.songs[i].id == "nomi-falt") game->songIndex = static_cast<int>(i);
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  // songIndex is a position in the list and a swap may change the list, so the selection is
  // checked by song id.
  EXPECT_EQ(game->SelectedSong()->id, "nomi-falt");
}

TEST_F(CatalogRefreshTest, TwoQuickTapsStartOneRefreshAndTheCollectionChecksEvery45Seconds) {
  // At 20 steps a second, 45 seconds take 900 steps.
  Boot({"--fixed-step", "1/20"});  // 45 s of virtual time in few frames
  server->ClearRequests();
  game->StartRoutine(game->RefreshCatalog(false, std::nullopt));
  // The second call comes while the first is still busy and must end without a request of its own.
  game->StartRoutine(game->RefreshCatalog(false, std::nullopt));
  // No frame has run since the calls, so the page and the locked button must be set before the
  // routine first waits.
  EXPECT_EQ(game->shellPage, "catalog");
  EXPECT_FALSE(game->refreshCatalogButton->Interactable());
  ASSERT_TRUE(Until([&] { return !game->catalogBusy; }));
  EXPECT_EQ(FeedRequests(), 1u);
  EXPECT_TRUE(game->refreshCatalogButton->Interactable());

  const float started = game->automaticCatalogAt;
  // Steps are 0.05 s long, so the first moment past 44.9 s still lies short of 45 s and the check
  // must do nothing.
  ASSERT_TRUE(Until([&] { return engine::Time::UnscaledTime() - started > 44.9f; }, 1000));
  game->AutoCatalogCheck();
  EXPECT_FALSE(game->catalogBusy);
  // A few more steps cross the 45 second mark, and the same call now starts a refresh.
  ASSERT_TRUE(Until([&] { return engine::Time::UnscaledTime() - started > 45.01f; }, 10));
  game->AutoCatalogCheck();
  EXPECT_TRUE(game->catalogBusy);
  ASSERT_TRUE(Until([&] { return !game->catalogBusy; }));
  EXPECT_EQ(FeedRequests(), 2u);
}

TEST_F(CatalogRefreshTest, AppUpdateHintNeedsANewerVersionAndAnAddressOnTheServer) {
  Boot({"--version-name", "1.4.2"});
  struct Case {
    const char* latest;
    std::string url;
    bool update;
  };
  const std::string page = server->BaseAddress() + "/tiko/";
  const Case cases[] = {
      {"1.5", page, true},    {"1.4.2.1", page, true},
      {"1.4.2", page, false}, {"1.4", page, false},
      {"1.10", page, true},   {"2", page, false},
      {"1.5.x", page, false}, {"1.5", "https://example.org/tiko/", false},
      {"1.5", "", false},
  };
  for (const Case& c : cases) {
    // Both fields are set directly, so the rule is tested without a feed.
    game->latestVersion = c.latest;
    game->updateUrl = c.url;
    EXPECT_EQ(game->HasAppUpdate(), c.update) << c.latest << " " << c.url;
  }
}

}  // namespace
}  // namespace tiko::test

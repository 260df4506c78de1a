// Downloads on the real game against the stand-in server: the home button's progress while a
// paced package loads and then starts, the package page's pause and resume, the batch, and what
// list buttons read.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoDownloadButton.h"

namespace tiko::test {
namespace {

// Drives real downloads in a booted game and compares what the store does with what the buttons,
// status lines and messages say about it. A test usually slows or breaks one package's files on
// the server, starts the install through a button or a game call, steps frames by hand and then
// waits in Settle until nothing is pending. A fault has to be in place before the install it
// should affect begins. Download waits are bounded by a deadline instead of a frame count, since
// files arrive by the server's clock and not by the number of frames.
class DownloadsTest : public LibraryGame {
 protected:
  void SetUp() override { BootWithOpenFeedSongs(); }
  // Paces one revision's files, so a download spans many frames.
  void Pace(const std::string& revision, std::size_t bytesPerSecond = 6 << 20) {
    // The address stops at the revision's folder, so one fault covers the files below it. The
    // default of 6 << 20 is 6,291,456 bytes per second.
    server->SetFault(std::string(kSongsAddress) + revision + "/", {.bytesPerSecond = bytesPerSecond});
  }
  void Home(const std::string& id) {
    Select(id);
    game->MainMenu();
    Frame(2);
  }
  // Null both when no "Hero play" object exists and when it carries no download button. It is
  // looked up again on each call, so call it after the page has been built.
  TikoDownloadButton* HeroButton() const {
    engine::Object* play = Find("Hero play");
    return play != nullptr ? play->GetComponent<TikoDownloadButton>() : nullptr;
  }
  // Runs until the store is idle and no download-then-start is pending (the server paces the
  // files in wall time).
  bool Settle() {
    // Three flags, because a queued start or a batch can outlast a single install: with Busy alone
    // the wait could end between two packages. A false result means the time ran out first.
    return RunUntilWithin([&] { return !game->packages->Busy && !game->launchPending && !game->batchDownloading; });
  }
  // The index is used unchecked, so the id must be in the catalog.
  bool Ready(const std::string& id) { return game->packages->Ready(game->catalog.songs[game->CatalogIndexOf(id)]); }
  // Files of the staging folder that are complete (their manifest size), by name.
  std::set<std::string> StagedComplete(const Song& song) const {
    std::set<std::string> names;
    std::error_code error;
    // The manifest is optional and is dereferenced directly, so pass only a song that has one.
    for (const PackageFile& file : *song.packageFiles) {
      auto path = std::filesystem::path(game->packages->Folder(song) + ".partial") / file.name;
      // A missing file makes file_size return the largest uintmax_t and set error, so it is left
      // out; a half-written one fails on its size. The size call has to stay left of the error
      // check, because && evaluates in that order and error must belong to this file.
      if (std::filesystem::file_size(path, error) == static_cast<std::uintmax_t>(file.bytes) && !error)
        names.insert(file.name);
    }
    return names;
  }
};

TEST_F(DownloadsTest, TheHeroButtonShowsRisingProgressOnItsBarThenTheRunStarts) {
  // Slow enough that a frame on a busy machine still sees the download half done.
  Pace("fenra-mol-r1", 1 << 20);
  Home("fenra-mol");
  TikoDownloadButton* hero = HeroButton();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->label->GetText(), "Song herunterladen");
  Tap(hero->Owner());
  ASSERT_TRUE(game->launchPending);
  // Starting at -1 lets a first reading of 0 % pass the rising check, and still being -1 at the
  // end means that no percentage was displayed.
  int shown = -1;
  bool screenshot = false, started = false;
  for (const auto until = HangDeadline(); !started && Before(until);) {
    Frame();
    started = game->preparing || game->playing;
    const std::string& text = hero->label->GetText();
    int percent = -1;
    // sscanf returns the number of values it converted, so a waiting or starting caption gives no
    // 1 and the frame is skipped.
    if (std::sscanf(text.c_str(), "Wird geladen · %d %%", &percent) != 1) continue;
    EXPECT_GE(percent, shown) << "progress never falls";
    EXPECT_LE(percent, 100);
    shown = percent;
    // The tolerance in the bar check covers the rounding of the text: a whole percent is at most
    // 0.005 away from the real progress, which moves the bar's end by 0.95 × 0.005 = 0.00475, just
    // under 0.0049.
    ASSERT_TRUE(hero->fill->Owner().ActiveSelf());
    // The bar and the text come from the same refresh: the bar's right end at .025 + .95 p.
    EXPECT_NEAR(hero->fill->AnchorMax().x, 0.025f + 0.95f * static_cast<float>(percent) / 100, 0.0049f);
    EXPECT_FALSE(hero->button->Interactable()) << "a queued start is not pressed twice";
    // Taken once. Interval 1 gets the next frame drawn for the picture; the huge interval
    // afterwards makes drawing rare again, so the remaining frames stay quick.
    if (!screenshot && percent >= 40) {
      app->SetRenderFrameInterval(1);
      Frame();
      Screenshot("download-mid.png");
      app->SetRenderFrameInterval(1000000);
      screenshot = true;
    }
  }
  EXPECT_TRUE(started) << "the run starts once the package is ready";
  EXPECT_GE(shown, 0) << "loading was shown";
  EXPECT_TRUE(screenshot);
  EXPECT_TRUE(Ready("fenra-mol"));
  EXPECT_EQ(game->downloadMessage, "");
}

TEST_F(DownloadsTest, TheBarFollowsTheProgressExactly) {
  Home("fenra-mol");
  TikoDownloadButton* hero = HeroButton();
  ASSERT_NE(hero, nullptr);
  struct Case {
    // The right end is 0.025 + 0.95 × progress: 0.5 gives 0.025 + 0.475 = 0.5. Progress above 1 is
    // clamped, so 1.5 ends at 0.975 just as 1 does.
    float progress, right;
  } cases[] = {{0, 0.025f}, {0.5f, 0.5f}, {1, 0.975f}, {1.5f, 0.975f}};
  for (const Case& c : cases) {
    // The caption says 50 % in each case on purpose: the bar has to follow the number passed in,
    // not the text.
    hero->Show("Wird geladen · 50 %", c.progress, true, true, false);
    EXPECT_FLOAT_EQ(hero->fill->AnchorMax().x, c.right) << c.progress;
    EXPECT_FLOAT_EQ(hero->fill->AnchorMax().y, 0.08f);
    EXPECT_FALSE(hero->button->Interactable());
  }
  hero->Show("SPIELEN", 0, false, false, true);
  EXPECT_FALSE(hero->fill->Owner().ActiveSelf());
  EXPECT_TRUE(hero->button->Interactable());
  EXPECT_EQ(hero->button->colors.disabledColor, engine::Color::White());
}

// Runs in three phases: an idle page, an install paused by leaving the page, and a resume. The
// files complete at the pause are compared with those requested after it, which shows that
// finished files are reused.
TEST_F(DownloadsTest, ThePackagePagePausesAndResumesWithoutFetchingFinishedFilesAgain) {
  Pace("fenra-mol-r1", 3 << 20);
  Select("fenra-mol");
  // A copy, so the manifest and revision used in the later comparisons stay fixed across the
  // screens and frames in between.
  const Song song = game->catalog.songs[game->songIndex];
  // The store's last word about another song does not belong on this song's page.
  game->packages->ActiveId = "lumo-tares";
  game->packages->Message = "Bereit · jetzt auch offline spielbar";
  game->PackageScreen();
  Frame(2);
  EXPECT_EQ(game->shellPage, "package");
  EXPECT_EQ(game->packageStatus->GetText(), "");
  EXPECT_EQ(Caption("Song herunterladen"), "Song herunterladen");
  Frame(30);
  EXPECT_EQ(game->packageButton->Owner().GetComponentInChildren<engine::Text>()->GetText(), "Song herunterladen")
      << "a fresh song still offers the download, not a resume";
  // The drums come only when the test lets them, so the pause always finds the install running.
  HeldAnswer drums(*server, std::string(kSongsAddress) + "fenra-mol-r1/drums.ogg");
  // The held drums file sends nothing for a while. The long stall limit keeps the store from
  // giving up by itself before the test pauses it.
  game->packages->stallSeconds = 600;
  Tap(game->packageButton->Owner());
  // Waits for three finished files, so that the pause leaves something worth keeping.
  ASSERT_TRUE(RunUntilWithin([&] { return StagedComplete(song).size() >= 3; }));
  EXPECT_EQ(game->packageButton->Owner().GetComponentInChildren<engine::Text>()->GetText(), "Wird geladen …");
  app->SetRenderFrameInterval(1);
  Frame();
  Screenshot("package-page.png");
  app->SetRenderFrameInterval(1000000);
  // Leaving the page is what pauses the install; no separate pause button is pressed.
  Tap(*Find("Zurück zur Sammlung"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(game->packages->Message, "Download pausiert. Du kannst ihn später fortsetzen.");
  EXPECT_EQ(game->shellPage, "collection");
  // Read after Settle, when the install has ended, and before the drums are released, so the set
  // cannot grow behind the test's back.
  std::set<std::string> finished = StagedComplete(song);
  ASSERT_FALSE(finished.empty());
  EXPECT_FALSE(finished.contains("drums.ogg"));
  drums.Release();
  // Empties the request log between pause and resume. Otherwise Fetched would also list the files
  // of the first attempt and the check below would fail.
  server->ClearRequests();
  game->PackageScreen();
  Frame(30);
  EXPECT_EQ(game->packageStatus->GetText(), "Download pausiert. Du kannst ihn später fortsetzen.");
  EXPECT_EQ(game->packageButton->Owner().GetComponentInChildren<engine::Text>()->GetText(), "Download fortsetzen");
  Tap(game->packageButton->Owner());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Ready("fenra-mol"));
  for (const std::string& name : Fetched(song.packageRevision))
    EXPECT_FALSE(finished.contains(name)) << name << " was fetched again";
  Frame(30);
  EXPECT_EQ(game->packageButton->Owner().GetComponentInChildren<engine::Text>()->GetText(), "Spielen");
}

TEST_F(DownloadsTest, TheSizeLineCountsTheManifestInMegabytesAndNamesFourDifficultiesWithExtreme) {
  // The two files add up to 2,097,152 + 524,289 = 2,621,441 bytes; divided by 1,048,576 that is
  // just over 2.5, shown with a German comma. The difficulty count is three while the extreme
  // revisions are empty and four once they are set.
  Song song = FeedSong("fenra-mol");
  song.packageFiles = std::vector<PackageFile>{{.name = "backing.ogg", .bytes = 1048576 * 2},
                                               {.name = "drums.ogg", .bytes = 1048576 / 2 + 1}};
  song.extremeChartRevision.clear();
  EXPECT_EQ(TikoGame::PackageSizeLine(song), "Einmal laden · danach offline spielen\n2,5 MB · drei Schwierigkeiten");
  song.extremeChartRevision = song.fullExtremeChartRevision = "x1";
  EXPECT_EQ(TikoGame::PackageSizeLine(song), "Einmal laden · danach offline spielen\n2,5 MB · vier Schwierigkeiten");
}

TEST_F(DownloadsTest, ADifficultyChangeInstallsWithoutStarting) {
  Pace("fenra-mol-r1");
  Select("fenra-mol");
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(game->launchPending);
  Frame(5);
  // Changed while the download runs, so the pending request no longer matches the player's choice.
  // The package must still be installed, but no run may follow.
  game->difficulty = 1;
  bool started = false;
  for (const auto until = HangDeadline(); (game->launchPending || game->packages->Busy) && Before(until);) {
    Frame();
    // Collected on each frame, because a start that came and went inside the loop would be missed
    // by a single look at the end.
    started = started || game->preparing;
  }
  EXPECT_TRUE(Ready("fenra-mol"));
  EXPECT_FALSE(started || game->preparing);
}

TEST_F(DownloadsTest, AListStartSilencesTheFirstRequestAndOnlyTheSecondSongStarts) {
  Pace("fenra-mol-r1");
  Pace("lumo-tares-r1");
  game->Collection();
  Frame(2);
  game->StartCatalogSong(game->CatalogIndexOf("fenra-mol"));
  Frame(10);
  ASSERT_TRUE(game->packages->Busy);
  // Asked for while the first install is still busy: the second request takes over the start,
  // while the first package keeps loading.
  game->StartCatalogSong(game->CatalogIndexOf("lumo-tares"));
  std::vector<std::string> starts;
  bool wasPreparing = false;
  for (const auto until = HangDeadline(); (game->launchPending || game->packages->Busy) && Before(until);) {
    Frame();
    // Counts only the change from not preparing to preparing, so a preparation that lasts many
    // frames adds one entry.
    if (game->preparing && !wasPreparing) starts.push_back(game->catalog.songs[game->songIndex].id);
    wasPreparing = game->preparing;
  }
  // One more frame, since the start can follow the moment at which both loop conditions turn
  // false.
  Frame();
  if (game->preparing && !wasPreparing) starts.push_back(game->catalog.songs[game->songIndex].id);
  EXPECT_TRUE(Ready("fenra-mol")) << "the first install still completes";
  EXPECT_TRUE(Ready("lumo-tares"));
  EXPECT_EQ(starts, std::vector<std::string>{"lumo-tares"});
}

TEST_F(DownloadsTest, TheBatchStopsAtAFailedPackagePausesAndEndsAllInstalled) {
  game->Collection();
  Frame(2);
  // The caption is left empty because UpdateAccessButtons fills it from the state of the batch.
  game->batchButton = game->ActionButton(
      "", *game->menu, [this] { game->DownloadAllOpen(); }, 0, 0, 1, 0.1f, false);
  game->batchButton->Owner().SetName("Batch");
  game->UpdateAccessButtons();
  EXPECT_EQ(Caption("Batch"), "Alle laden");
  EXPECT_EQ(game->MissingOpenPackages(), 3);  // the two opened and "vela-drom", open from level 1
  // The second open package in catalog order answers 503.
  server->SetFault(std::string(kSongsAddress) + "fenra-mol-r1/", {.status = 503});
  game->DownloadAllOpen();
  game->UpdateAccessButtons();
  EXPECT_EQ(Caption("Batch"), "Alle laden · läuft");
  EXPECT_FALSE(game->batchButton->Interactable());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Ready("lumo-tares"));
  EXPECT_FALSE(Ready("fenra-mol"));
  EXPECT_EQ(game->downloadMessage, "Downloads warten auf Verbindung. Alle laden versucht es erneut.");
  // Asked to pause while it waits for the running install: it ends there.
  server->ClearFaults();
  Pace("fenra-mol-r1");
  game->DownloadAllOpen();
  // Set before a frame has run, so the batch finds the request when its current install ends.
  game->batchCancelRequested = true;
  ASSERT_TRUE(Settle());
  EXPECT_EQ(game->downloadMessage, "Downloads pausiert · mit Alle laden fortsetzen");
  // The earlier pause request must not stop this new batch, which has to run through to the end.
  game->DownloadAllOpen();
  ASSERT_TRUE(Settle());
  EXPECT_EQ(game->downloadMessage, "Alle freigespielten Songs sind offline bereit.");
  game->UpdateAccessButtons();
  EXPECT_EQ(Caption("Batch"), "Alles offline bereit");
  EXPECT_FALSE(game->batchButton->Interactable());
}

TEST_F(DownloadsTest, ListButtonsShowWholePercentHalvesToEvenAndDotsWhileQueued) {
  struct Case {
    const char* text;
    float progress;
    // Halves go to the even neighbour: 12.5 becomes 12 and 13.5 becomes 14. A waiting caption
    // gives dots instead of "0 %".
    const char* shown;
  } cases[] = {{"Wird geladen · 12 %", 0.125f, "12 %"},
               {"Wird geladen · 14 %", 0.135f, "14 %"},
               {"Wird geladen · 100 %", 1, "100 %"},
               {"Download wartet …", 0, "…"}};
  for (const Case& c : cases) EXPECT_EQ(TikoDownloadButton::LoadingText(c.text, c.progress), c.shown) << c.text;
  // A list button of a song queued behind another download: dots, not clickable; the hero waits.
  Home("lumo-tares");
  engine::Button* list = game->ActionButton(
      "Laden", *game->menu, [] {}, 0, 0, 0.5f, 0.1f, false);
  list->Owner().SetName("List button");
  game->BindDownloadButton(*list, game->catalog.songs[game->songIndex], false);
  // Sets up a queued start by hand, without a request to the server, so the waiting state holds
  // still while it is read.
  game->launchPending = true;
  game->launchId = "lumo-tares";
  game->UpdateAccessButtons();
  EXPECT_EQ(Caption("List button"), "…");
  EXPECT_FALSE(list->Interactable());
  EXPECT_EQ(HeroButton()->label->GetText(), "Download wartet …");
  game->CancelPendingLaunch();
  game->UpdateAccessButtons();
  EXPECT_EQ(Caption("List button"), "");
  EXPECT_TRUE(list->Interactable());
}

TEST_F(DownloadsTest, AFailedDownloadThenStartSaysSoInTheGoalLine) {
  server->SetFault(std::string(kSongsAddress) + "fenra-mol-r1/", {.status = 503});
  Home("fenra-mol");
  Tap(HeroButton()->Owner());
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(game->downloadMessage.ends_with(" Tippe zum erneuten Laden.")) << game->downloadMessage;
  // The store's own reason stays in front and the game adds the hint to tap again.
  EXPECT_EQ(game->downloadMessage, game->packages->Message + " Tippe zum erneuten Laden.");
  Frame(15);
  EXPECT_EQ(Caption("Hero goal line"), game->downloadMessage);
}

}  // namespace
}  // namespace tiko::test

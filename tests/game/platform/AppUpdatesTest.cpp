// App updates on the virtual clock against the stand-in server in-process (its own CA, trusted by
// --ca-file): the manifest check, offers, the automatic download, polls, the notice and the
// fallback without the updates class. Drawing is skipped: only timing and state matter here,
// except for the notice's screenshot.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Json.h"
#include "core/catalog/AppUpdateRules.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/platform/TikoAppUpdates.h"
#include "profile/TikoProfile.h"
#include "server/StandInServer.h"

namespace tiko {
namespace {

// The order matters: SetUp starts the server and learns its port, the test sets `manifest`, and
// Boot then starts the game with that port. Tests read the outcome from the updates object and
// from the calls the platform's updates class recorded.
class AppUpdatesTest : public test::GameTest {
 protected:
  void SetUp() override {
    server = std::make_unique<server::StandInServer>(
        server::StandInServer::Options{"", (std::filesystem::path(certs.Path()) / "certs").string(), 0});
    // The server was asked for port 0, so the real port is known only from here on; Release and
    // Boot both build on it.
    port = server->Start();
    // The handler reads `manifest` at each request, so assigning it changes the answer to the next
    // check.
    server->Route("GET", "/tiko/version.json", [this](const server::Request&) {
      ++checks;
      return server::Response{.body = manifest};
    });
    // The profile with one result is saved before Boot starts the game.
    TikoProfile played(folder.Path());
    played.records.push_back({.key = "ketra-lom:easy:r1:score-5", .score = 1});
    played.Save();
  }
  // The game goes first, so the server and the handler's members outlive the client that uses
  // them.
  void TearDown() override {
    test::GameTest::TearDown();
    server->Stop();
  }

  // Builds a manifest whose fields agree with each other: code 130 gives version 1.3.1, release
  // "r130" and a download address below that release. The default digest is 64 letters long, the
  // length of a SHA-256 in hex.
  AppUpdateInfo Release(int code, const std::string& digest = std::string(64, 'a')) const {
    GameServer game{"127.0.0.1", port};
    AppUpdateInfo info;
    info.version = "1.3." + std::to_string(code - 129);
    info.release = "r" + std::to_string(code);
    info.title = "Tiko";
    info.updateUrl = AppUpdateRules::DownloadPage(game);
    info.downloadUrl = AppUpdateRules::PackageRoot(game) + info.release + "/tiko.apk";
    info.sha256 = digest;
    info.versionCode = code;
    info.bytes = 3 * 1048576;
    return info;
  }

  // One frame is 1/30 s of game time, so 30 frames make a second. The `extra` arguments go behind
  // the standard ones.
  void Boot(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"--fixed-step",       "1/30",      "--server-host", "127.0.0.1", "--server-port",
                                       std::to_string(port), "--ca-file", server->CaFile()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    Start(arguments);
    app->SetRenderFrameInterval(1 << 20);  // no drawing: timing only
    AwaitEventsBeforeEachFrame();          // the manifest answer comes on the server's thread
    Frame(3);
  }

  // Runs the seconds' frames, then until the check is done.
  void Settle(double seconds) {
    Frame(static_cast<int>(seconds * 30));
    // The answer comes over a real connection, so the number of frames it takes isn't fixed. The
    // limit of 400 keeps a check that never ends from hanging the test. Settle(0) therefore just
    // waits for a check already started.
    for (int i = 0; i < 400 && updates().Checking; ++i) Frame();
    Frame(2);
  }

  // Reaches into the running game, so it is usable only after Boot.
  TikoAppUpdates& updates() { return *game->appUpdates; }
  // Records the offers, downloads and cancels it receives; `current` is the status text the game
  // gets at its next poll.
  DesktopBridges::Updates& android() { return *Platform().updates; }

  // Declared before the server, so the folder is removed only after the server is destroyed.
  TempFolder certs;
  std::unique_ptr<server::StandInServer> server;
  int port = 0;
  std::string manifest;
  int checks = 0;
};

TEST_F(AppUpdatesTest, AnOversizedManifestIsNoAnswer) {
  manifest = JsonWrite(Release(130));
  // Trailing blanks leave the JSON valid, so the size alone, one byte over the limit of 32768,
  // makes the check fail.
  manifest.append(TikoAppUpdates::MaxManifestBytes + 1 - manifest.size(), ' ');
  ASSERT_EQ(manifest.size(), 32769u);
  Boot();
  Settle(2.2);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(updates().State.state, "offline");
  EXPECT_FALSE(updates().Available.has_value());
}

TEST_F(AppUpdatesTest, TheSameCodeSaysTheAppIsCurrent) {
  manifest = JsonWrite(Release(129));
  Boot();
  EXPECT_EQ(updates().InstalledCode, 129);
  Settle(2.2);
  EXPECT_EQ(updates().State.state, "idle");
  // The message names the installed version 1.2.9, not the 1.3.0 that the manifest carries for
  // code 129.
  EXPECT_EQ(updates().State.message, "Du spielst mit der aktuellen Version 1.2.9.");
}

TEST_F(AppUpdatesTest, ANewerReleaseIsOfferedDownloadedOnceAndNotifiedOnce) {
  manifest = JsonWrite(Release(130));
  Boot();
  Settle(2.2);
  ASSERT_TRUE(updates().Available.has_value());
  EXPECT_EQ(android().offers.size(), 1u);
  Frame(2);
  // The list holds the argument of each call, so this checks both that there was one download and
  // that its flag was false.
  EXPECT_EQ(android().downloads, std::vector<bool>{false}) << "one automatic Wi-Fi download";
  ASSERT_NE(game->updateNotice, nullptr) << "the notice pops up on home";
  app->SetRenderFrameInterval(1);
  Frame(20);
  Screenshot("update-notice.png");
  // "Später" closes it; it never pops up again for this code.
  engine::Object* later = nullptr;
  // The text is only the caption; its parent is the object to tap.
  for (engine::Text* t : game->updateNotice->Owner().GetComponentsInChildren<engine::Text>())
    if (t->GetText() == "Später · weiter spielen") later = t->Owner().Parent();
  ASSERT_NE(later, nullptr);
  Tap(*later);
  EXPECT_EQ(game->updateNotice, nullptr);
  app->SetRenderFrameInterval(1 << 20);
  // Three seconds of game time, enough for several polls, in which neither the notice nor a second
  // download may appear.
  Frame(90);
  EXPECT_EQ(game->updateNotice, nullptr);
  EXPECT_EQ(android().downloads.size(), 1u);
}

TEST_F(AppUpdatesTest, ASecondCheckWithANewDigestReOffers) {
  manifest = JsonWrite(Release(130));
  Boot({});
  // Without this the automatic download would start and change the state this test compares.
  game->profile->autoUpdateDownload = false;
  updates().SetAutomatic(false);
  Settle(2.2);
  android().current = R"({"state":"downloading","message":"","ready":false,"downloaded":0,"total":0})";
  // 35 frames are about 1.17 s, long enough for the next status poll to pick up `current`.
  Frame(35);
  EXPECT_EQ(updates().State.state, "downloading");
  EXPECT_EQ(game->UpdateCaption(), "Neue Version 1.3.1 verfügbar") << "no size yet: the caption falls through";
  // The same code and digest again: the offer is repeated to the platform, but the running
  // download's state must survive.
  manifest = JsonWrite(Release(130));
  updates().CheckNow();
  Settle(0);
  EXPECT_EQ(android().offers.size(), 2u) << "the same code is accepted again";
  EXPECT_EQ(updates().State.state, "downloading") << "the same digest leaves the polled state";
  manifest = JsonWrite(Release(130, std::string(64, 'b')));
  updates().CheckNow();
  Settle(0);
  EXPECT_EQ(android().offers.size(), 3u);
  EXPECT_EQ(updates().State.state, "available") << "a new digest starts over";
  EXPECT_EQ(updates().Available->sha256, std::string(64, 'b'));
}

TEST_F(AppUpdatesTest, SwitchingAutomaticOffWhileWaitingCancels) {
  manifest = JsonWrite(Release(130));
  Boot();
  Settle(2.2);
  android().current = R"({"state":"waiting","message":"","ready":false,"downloaded":10,"total":100})";
  Frame(35);
  ASSERT_EQ(updates().State.state, "waiting");
  // No frame runs between this call and the checks, so the cancel and the new state must take
  // effect at once.
  updates().SetAutomatic(false);
  EXPECT_EQ(android().cancels, 1);
  EXPECT_EQ(updates().State.state, "available");
  EXPECT_EQ(updates().State.message, "Automatischer Download ausgeschaltet.");
}

TEST_F(AppUpdatesTest, AThrowingDownloadCountsAsRefused) {
  manifest = JsonWrite(Release(130));
  Bridge::Reset();
  Boot();
  // Set after Boot but before the frames in which the check finishes and the automatic download is
  // tried.
  Bridge::SetFailing(PlatformClasses::Updates, "download", true);
  Settle(2.2);
  Frame(2);
  EXPECT_EQ(updates().State.state, "error");
  EXPECT_EQ(updates().State.message, "Update konnte nicht gestartet werden. Bitte erneut versuchen.");
}

TEST_F(AppUpdatesTest, ReturningToTheForegroundChecksWithinASecondButNotWithinAMinute) {
  manifest = JsonWrite(Release(129));
  Boot();
  Settle(2.2);
  ASSERT_EQ(checks, 1);
  // One second away and two back leave the last check only a few seconds old, so the return
  // triggers nothing yet. The 58 seconds after that bring the total to 61, and the postponed check
  // runs without another change of focus.
  app->SetFocused(false);
  Frame(30);
  app->SetFocused(true);
  Settle(2);
  EXPECT_EQ(checks, 1) << "not sooner than a minute after the last check";
  Settle(58);
  EXPECT_EQ(checks, 2);
}

TEST_F(AppUpdatesTest, WithoutTheUpdatesClassTheFallbackAddressShows) {
  manifest = JsonWrite(Release(130));
  // The error shows right after Boot, without waiting for a manifest check, and its text names the
  // server's address with the port in use.
  Boot({"--bridge-missing", PlatformClasses::Updates});
  EXPECT_EQ(updates().State.state, "error");
  EXPECT_EQ(updates().State.message, "Updates findest du weiterhin auf 127.0.0.1:" + std::to_string(port) + "/tiko/.");
}

}  // namespace
}  // namespace tiko

// The gig lobby with a song whose package is missing, against a stand-in server of the demo
// content with the arena routes: the start button loads the setlist, shows the install's progress
// and, after a refused download, the store's own message with the button enabled again.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/StoreFixture.h"
#include "game/library/TikoPackages.h"
#include "game/online/gig/GigFixture.h"

namespace tiko {
namespace {

class GigDownloadTest : public test::GigFixture {
 protected:
  void SetUp() override {
    limits.bodyBytes = server::ArenaStandIn::MaxBodyBytes;
    server = std::make_unique<server::StandInServer>(server::StandInServer::Options{
        TIKO_SERVER_CONTENT_DIR, (std::filesystem::path(serverFolder.Path()) / "certs").string(), 0, limits,
        TIKO_SERVER_ORIGIN});
    StartArena();
    port = server->Start();
  }
  // Presses the start button and runs until the setlist task has ended; the progress lines seen.
  std::vector<std::string> LoadSetlist() {
    std::vector<std::string> lines;
    EXPECT_TRUE(PressText("Setlist mit 1 Tipp laden", false));
    for (int i = 0; i < 10000; ++i) {
      const bool busy = game->packages->Busy;
      if (game->lobbyInfo != nullptr && (lines.empty() || lines.back() != game->lobbyInfo->GetText()))
        lines.push_back(game->lobbyInfo->GetText());
      if (!busy && game->lobbyStart != nullptr && game->lobbyStart->Interactable()) break;
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return lines;
  }
};

TEST_F(GigDownloadTest, AMissingPackageIsLoadedFromTheLobbyAndARefusalShowsTheStoresMessage) {
  BootGig("1/60");
  Await([this] { return game->booted && !game->catalogBusy; });
  ASSERT_GE(game->CatalogIndexOf("lumo-tares"), 0) << "the feed brought the package song";
  ServeDaily("2026-12-27", {"ketra-lom", "vind-rost", "lumo-tares"});
  game->DailyGigLobbyScreen();
  ASSERT_EQ(game->lobbySongs.size(), 3u);
  EXPECT_EQ(game->lobbyHooks[2]->GetText(), "Song-Paket wird benötigt");
  EXPECT_EQ(game->lobbyHooks[0]->GetText(), "Bereit · vollständige Gesangsphrasen");
  EXPECT_FALSE(game->lobbyLevels[0]->Interactable());
  server->SetFault(test::kSongsAddress, {.status = 503});
  LoadSetlist();
  EXPECT_FALSE(game->packages->Message.empty());
  EXPECT_EQ(game->lobbyInfo->GetText(), game->packages->Message);
  EXPECT_TRUE(game->lobbyStart->Interactable()) << "enabled again";
  server->SetFault(test::kSongsAddress, {});  // the newest switch wins: no fault any more
  std::vector<std::string> lines = LoadSetlist();
  bool progress = false;
  for (const std::string& line : lines)
    progress = progress || (line.starts_with("Lumo Tares · ") && line.ends_with(" %"));
  EXPECT_TRUE(progress);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Setlist laden · 3 / 3 · Lumo Tares"), lines.end());
  ASSERT_NE(game->lobbyPlan, nullptr) << "the rebuilt lobby is ready";
  EXPECT_EQ(game->lobbyHooks[2]->GetText().rfind("HOOK ", 0), 0u);
}

}  // namespace
}  // namespace tiko

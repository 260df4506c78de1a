#pragma once
// The real game headless against a stand-in server of its own on a free port (feed files name
// that server), with short network limits so faults end quickly.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "core/catalog/SongFeed.h"
#include "game/GameTestApp.h"
#include "game/library/SavedCatalog.h"
#include "game/library/StoreFixture.h"
#include "game/library/TikoPackages.h"
#include "server/StandInServer.h"

namespace tiko::test {

inline constexpr const char* kFeedFile = kFeedAddress;
inline constexpr const char* kSecondFeedFile = kSecondFeedAddress;
inline constexpr const char* kSongsPath = kSongsAddress;

class LibraryGame : public GameTest {
 protected:
  void SetUp() override { server = StartDemoServer(JoinPath(certificates.Path(), "certs")); }
  void TearDown() override {
    GameTest::TearDown();
    server.reset();
  }

  // Boots the game on this server and runs until the start-up refresh has ended.
  void Boot(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = ServerArguments();
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    BootWith(arguments);
    EXPECT_GE(game->feedRevision, 1) << "the start-up refresh failed: " << game->catalogMessage;
  }
  std::vector<std::string> ServerArguments() const {
    return {"--server-port", std::to_string(server->Port()), "--ca-file", server->CaFile()};
  }
  void BootWith(const std::vector<std::string>& arguments) {
    Start(arguments);
    app->SetRenderFrameInterval(1000000);  // only the state matters until a screenshot
    // The boot waits for assets on worker threads: its frame comes when they are in.
    ASSERT_TRUE(Until([&] { return game->booted; }));
    Shorten();
    ASSERT_TRUE(Until([&] { return !game->catalogBusy; }));
  }
  void Shorten() {
    game->packages->connectSeconds = 5;
    game->packages->stallSeconds = 5;
  }

  template <class F>
  bool Until(F done, int limit = 30000) {
    for (int frame = 0; frame < limit && !done(); ++frame) Frame();
    return done();
  }
  void Refresh(bool quiet = true) {
    game->StartRoutine(game->RefreshCatalog(quiet, std::nullopt));
    ASSERT_TRUE(Until([&] { return !game->catalogBusy; }));
  }

  std::string FeedText(const char* address) const { return ServedFeed(*server, address); }
  void ScriptFeed(const std::string& body) { server->Script(kFeedFile, server::Response{.body = body}); }
  Song FeedSong(const char* address, const std::string& id) const { return ServedSong(*server, address, id); }
  const Song* CatalogSong(const std::string& id) const {
    for (const Song& song : game->catalog.songs)
      if (song.id == id) return &song;
    return nullptr;
  }
  void InstallNow(const Song& song) {
    game->StartRoutine(game->packages->Install(song, {}, game->PlayableSong(song)));
    ASSERT_TRUE(Until([&] { return !game->packages->Busy; }));
  }
  std::size_t FeedRequests() const {
    std::size_t count = 0;
    for (const auto& request : server->Requests()) count += request.path == kFeedFile;
    return count;
  }
  std::vector<std::string> Fetched(const std::string& revision) const { return FetchedFiles(*server, revision); }
  std::string Saved() const {
    const std::string path = FeedPath(folder.Path());
    return FileExists(path) ? ReadText(path, 4 << 20) : "";
  }
  std::string Songs(const std::string& name) const { return JoinPath(JoinPath(folder.Path(), "songs"), name); }

  TempFolder certificates;
  std::unique_ptr<server::StandInServer> server;
};

}  // namespace tiko::test

#pragma once
// The real game headless against a stand-in server of its own on a free port (feed files name
// that server), with short network limits so faults end quickly; helpers to put feed songs into
// the game's catalog and records into its profile.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "core/catalog/SongFeed.h"
#include "core/progression/Progression.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/library/SavedCatalog.h"
#include "game/library/StoreFixture.h"
#include "game/library/TikoPackages.h"
#include "profile/TikoProfile.h"
#include "server/StandInServer.h"

namespace tiko::test {

inline constexpr const char* kFeedFile = kFeedAddress;
inline constexpr const char* kSecondFeedFile = kSecondFeedAddress;
inline constexpr const char* kSongsPath = kSongsAddress;

class LibraryGame : public GameTest {
 protected:
  void SetUp() override { StartServer(); }
  // Fixtures that boot in their own SetUp reach the server through Boot.
  void StartServer() {
    if (!server) server = StartDemoServer(JoinPath(certificates.Path(), "certs"));
  }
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
  std::vector<std::string> ServerArguments() {
    StartServer();
    return {"--server-port", std::to_string(server->Port()), "--ca-file", server->CaFile()};
  }
  void BootWith(const std::vector<std::string>& arguments) {
    Start(arguments);
    app->SetRenderFrameInterval(1000000);  // only the state matters until a screenshot
    // The boot waits for assets on worker threads: its frame comes when they are in.
    ASSERT_TRUE(Until([&] { return game->booted; }));
    Shorten();
    ASSERT_TRUE(RunUntilWithin([&] { return !game->catalogBusy; }));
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
  // A refresh ends on the network's time (a stalled feed at its timeout), not after a number of
  // frames: fast frames would otherwise give up before the timeout came.
  void Refresh(bool quiet = true) {
    game->StartRoutine(game->RefreshCatalog(quiet, std::nullopt));
    ASSERT_TRUE(RunUntilWithin([&] { return !game->catalogBusy; }));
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

  // Every song of the demo feed as this test's server serves it.
  std::vector<Song> FeedSongs() const { return *JsonRead<SongFeed>(FeedText(kFeedFile)).songs; }
  Song FeedSong(const std::string& id) const { return FeedSong(kFeedFile, id); }
  // The feed's songs in the game's catalog, as a refreshed catalog holds them (songs already
  // there stay as they are).
  void UseFeedCatalog() {
    for (Song& song : FeedSongs())
      if (CatalogSong(song.id) == nullptr) game->catalog.songs.push_back(std::move(song));
  }
  // The game with the feed's songs in its catalog, two of them opened, arcade on easy.
  void BootWithOpenFeedSongs() {
    Boot();
    UseFeedCatalog();
    game->profile->openedSongs = {"fenra-mol", "lumo-tares"};
    game->profile->arcadeMode = true;
    game->difficulty = 0;
  }
  void Select(const std::string& id) {
    game->songIndex = game->CatalogIndexOf(id);
    ASSERT_GE(game->songIndex, 0) << id;
  }
  // A best accuracy of a song at a difficulty (0 easy .. 2 hard).
  void Best(const std::string& song, int level, double accuracy) {
    static constexpr const char* keys[] = {"easy", "normal", "hard", "extreme"};
    TikoRecord record;
    record.key = song + ":" + keys[level] + ":r1:score-5";
    record.best_accuracy = accuracy;
    game->profile->records.push_back(record);
  }
  void ClearStarters() {
    for (std::string_view starter : TikoProfile::StarterSongs) Best(std::string(starter), 0, 80);
  }
  void Level(int level) { game->profile->xp = Progression::LevelStart(level); }
  std::string Caption(const std::string& name) const {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<no " + name + ">";
    auto* text = object->GetComponentInChildren<engine::Text>(true);
    return text != nullptr ? text->GetText() : "<no text>";
  }
  std::string Saved() const {
    const std::string path = FeedPath(folder.Path());
    return FileExists(path) ? ReadText(path, 4 << 20) : "";
  }
  std::string Songs(const std::string& name) const { return JoinPath(JoinPath(folder.Path(), "songs"), name); }

  TempFolder certificates;
  std::unique_ptr<server::StandInServer> server;
};

}  // namespace tiko::test

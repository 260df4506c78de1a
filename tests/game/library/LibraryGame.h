#pragma once
// The real game headless, talking to a stand-in server of its own on a free port that serves the
// generated demo feed and packages; helpers to put feed songs into the game's catalog and records
// into its profile.

#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "core/catalog/SongFeed.h"
#include "core/progression/Progression.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/library/StoreFixture.h"
#include "game/library/TikoPackages.h"
#include "profile/TikoProfile.h"
#include "server/StandInServer.h"

namespace tiko::test {

class LibraryGame : public GameTest {
 protected:
  void TearDown() override {
    GameTest::TearDown();
    server.reset();
  }

  void Boot() {
    server = std::make_unique<server::StandInServer>(
        server::StandInServer::Options{.contentFolder = TIKO_SERVER_CONTENT_DIR,
                                       .certificateFolder = JoinPath(folder.Path(), "certs"),
                                       .rewriteOrigin = TIKO_SERVER_ORIGIN});
    server->Start();
    Start({"--ca-file", server->CaFile(), "--server-port", std::to_string(server->Port())});
    Frame(3);
    app->SetRenderFrameInterval(1000000);  // drawing only for screenshots
    Frame(90);                             // the boot screen has faded
    game->packages->connectSeconds = 5;
    game->packages->stallSeconds = 2;
  }

  // Every song of the demo feed as this test's server serves it.
  std::vector<Song> FeedSongs() const {
    std::string text = ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + kFeedAddress, 4 << 20);
    for (auto at = text.find(TIKO_SERVER_ORIGIN); at != std::string::npos; at = text.find(TIKO_SERVER_ORIGIN, at))
      text.replace(at, std::string(TIKO_SERVER_ORIGIN).size(), server->BaseAddress());
    return *JsonRead<SongFeed>(text).songs;
  }
  Song FeedSong(const std::string& id) const {
    for (const Song& song : FeedSongs())
      if (song.id == id) return song;
    ADD_FAILURE() << "no feed song " << id;
    return {};
  }
  // The built-in catalog followed by the feed's songs, as a refreshed catalog would hold them.
  void UseFeedCatalog() {
    for (Song& song : FeedSongs()) game->catalog.songs.push_back(std::move(song));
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

  std::vector<std::string> Fetched(const std::string& revision) const { return FetchedFiles(*server, revision); }
  std::string Caption(const std::string& name) const {
    engine::Object* object = Find(name);
    if (object == nullptr) return "<no " + name + ">";
    auto* text = object->GetComponentInChildren<engine::Text>(true);
    return text != nullptr ? text->GetText() : "<no text>";
  }

  std::unique_ptr<server::StandInServer> server;
};

}  // namespace tiko::test

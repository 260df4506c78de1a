#pragma once
// A headless app with a package store over a temporary data folder, and a stand-in server of its
// own on a free port serving the generated demo packages (feed files name that server).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "core/catalog/SongFeed.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Object.h"
#include "game/library/TikoPackages.h"
#include "server/StandInServer.h"

namespace tiko::test {

inline constexpr const char* kFeedAddress = "/assets/spiel/20261016-3d/tiko/catalog/zelm-6.json";
inline constexpr const char* kSecondFeedAddress = "/assets/spiel/20261016-3d/tiko/catalog/zelm-6-r2.json";
inline constexpr const char* kSongsAddress = "/assets/spiel/20261016-3d/tiko/songs/";

// The SHA-256 of a file as the system's own tool computes it.
inline std::string SystemSha256(const std::string& path) {
  std::string command = "sha256sum '" + path + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "";
  char digest[65] = {};
  std::size_t got = std::fread(digest, 1, 64, pipe);
  ::pclose(pipe);
  return std::string(digest, got);
}

// A started stand-in server of the demo content on a free port, its certificates in the folder.
inline std::unique_ptr<server::StandInServer> StartDemoServer(const std::string& certificates) {
  auto made =
      std::make_unique<server::StandInServer>(server::StandInServer::Options{.contentFolder = TIKO_SERVER_CONTENT_DIR,
                                                                             .certificateFolder = certificates,
                                                                             .rewriteOrigin = TIKO_SERVER_ORIGIN});
  made->Start();
  return made;
}

// A feed file as that server serves it: naming the server's own address.
inline std::string ServedFeed(const server::StandInServer& server, const char* address) {
  std::string text = ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + address, 4 << 20);
  const std::string origin = TIKO_SERVER_ORIGIN;
  for (auto at = text.find(origin); at != std::string::npos; at = text.find(origin, at))
    text.replace(at, origin.size(), server.BaseAddress());
  return text;
}

// A song of a feed file as that server serves it.
inline Song ServedSong(const server::StandInServer& server, const char* address, const std::string& id) {
  const auto feed = JsonRead<SongFeed>(ServedFeed(server, address));
  for (const auto& song : *feed.songs)
    if (song.id == id) return song;
  ADD_FAILURE() << "no song " << id;
  return {};
}

// Requests for package files of a revision in the server's log, by file name.
inline std::vector<std::string> FetchedFiles(const server::StandInServer& server, const std::string& revision) {
  std::vector<std::string> names;
  const std::string prefix = std::string(kSongsAddress) + revision + "/";
  for (const auto& request : server.Requests())
    if (request.path.starts_with(prefix)) names.push_back(request.path.substr(prefix.size()));
  return names;
}

// Holds the server's answers to a path until the test lets them go; lets them go when it ends, so
// the server never waits for a test that failed.
class HeldAnswer {
 public:
  HeldAnswer(server::StandInServer& server, const std::string& path) : state_(std::make_shared<State>()) {
    server::Response answer;
    answer.body = ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + path, 16 << 20);
    answer.contentType = "application/octet-stream";
    server.Route("GET", path, [state = state_, answer](const server::Request&) {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->released; });
      return answer;
    });
  }
  ~HeldAnswer() { Release(); }
  HeldAnswer(const HeldAnswer&) = delete;
  HeldAnswer& operator=(const HeldAnswer&) = delete;
  void Release() {
    {
      std::lock_guard lock(state_->mutex);
      state_->released = true;
    }
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
  };
  std::shared_ptr<State> state_;
};

class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    server = StartDemoServer(JoinPath(folder.Path(), "certs"));
    dataFolder = JoinPath(folder.Path(), "data");
    CreateFolders(dataFolder);
  }
  void TearDown() override {
    app.reset();
    server.reset();
  }

  // Starts the app; a test may first prepare the data folder.
  void StartApp() {
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoTests", "Store", "Store test"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--assets-dir", assets->string(),
                                      "--data-dir", dataFolder, "--ca-file", server->CaFile(), "--server-port",
                                      std::to_string(server->Port())}));
    app->Start();
    app->SetRenderFrameInterval(1 << 20);  // nothing here is drawn
    store = MakeStore();
  }
  TikoPackages* MakeStore() {
    auto* made = engine::Object::Create("Tiko")->AddComponent<TikoPackages>(dataFolder, Server());
    made->connectSeconds = 5;
    made->stallSeconds = stallSeconds;
    return made;
  }
  GameServer Server() const { return {"127.0.0.1", server->Port()}; }

  // A song of a feed file as this test's server serves it.
  Song FeedSong(const char* address, const std::string& id) const { return ServedSong(*server, address, id); }
  Song First() const { return FeedSong(kFeedAddress, "lumo-tares"); }
  Song Second() const { return FeedSong(kSecondFeedAddress, "lumo-tares"); }

  // Runs an install to its end.
  void Install(const Song& song, std::optional<Song> previous = std::nullopt, std::function<bool()> canActivate = {}) {
    store->StartRoutine(store->Install(song, std::move(canActivate), std::move(previous)));
    Frames([&] { return !store->Busy; });
  }
  // Runs frames until `done`: downloads and digests come in wall time, so the limit is a minute
  // of it, which only a hang reaches.
  template <class F>
  void Frames(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < until) app->RunFrame();
    ASSERT_TRUE(done());
  }
  std::string Songs(const std::string& name) const { return JoinPath(JoinPath(dataFolder, "songs"), name); }
  std::vector<std::string> Fetched(const std::string& revision) const { return FetchedFiles(*server, revision); }
  // Every file of a folder the store calls ready matches the system's digest of it.
  void ExpectFilesMatch(const Song& song) const {
    for (const auto& entry : *song.packageFiles)
      EXPECT_EQ(SystemSha256(JoinPath(Songs(song.packageRevision), entry.name)), entry.sha256) << entry.name;
  }

  // A transfer that sends nothing for this long fails: short, so the stalled-server case ends soon.
  double stallSeconds = 1;
  TempFolder folder;
  std::unique_ptr<server::StandInServer> server;
  std::string dataFolder;
  std::unique_ptr<engine::App> app;
  TikoPackages* store = nullptr;
};

}  // namespace tiko::test

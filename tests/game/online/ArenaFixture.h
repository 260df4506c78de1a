#pragma once
// The game booted against the stand-in server with its arena routes in-process (real HTTPS, its
// own CA), time-outs lowered so a lost answer costs a second, and helpers to run arena tasks to
// their end. Drawing is skipped: only state and requests matter here.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Json.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/online/ArenaRegistration.h"
#include "core/online/ArenaSubmission.h"
#include "engine/scene/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/online/TikoArenaClient.h"
#include "profile/TikoProfile.h"
#include "server/ArenaStandIn.h"
#include "server/StandInServer.h"

namespace tiko::test {

class ArenaFixture : public GameTest {
 protected:
  static constexpr std::int64_t kNoon = 1798372800;  // 2026-12-27 12:00 UTC

  void SetUp() override {
    limits.bodyBytes = server::ArenaStandIn::MaxBodyBytes;
    server = std::make_unique<server::StandInServer>(
        server::StandInServer::Options{"", (std::filesystem::path(serverFolder.Path()) / "certs").string(), 0, limits});
    StartArena();
    port = server->Start();
  }
  void TearDown() override {
    GameTest::TearDown();
    server.reset();
    arena.reset();
    // No secret reached the log, whatever the test did.
    for (const auto& line : log.Lines()) {
      EXPECT_EQ(line.text.find("Bearer"), std::string::npos) << line.text;
      if (!token.empty()) {
        EXPECT_EQ(line.text.find(token), std::string::npos) << line.text;
      }
    }
  }
  void StartArena() {
    server::ArenaSeed seed = server::ArenaStandIn::LoadSeed("");
    seed.charts = {{"ketra-lom", "normal", "full", "r1"}};
    arena = std::make_unique<server::ArenaStandIn>(
        *server, (std::filesystem::path(serverFolder.Path()) / "arena").string(), seed);
    arena->SetUtcNow(kNoon);
  }
  // A restart of the server process: the same port, the journal replayed.
  void RestartServer() {
    server->Stop();
    server = std::make_unique<server::StandInServer>(server::StandInServer::Options{
        "", (std::filesystem::path(serverFolder.Path()) / "certs").string(), port, limits});
    StartArena();
    server->Start();
  }

  void Boot() {
    std::vector<std::string> arguments{"--fixed-step",       "1/30",      "--server-host", "127.0.0.1", "--server-port",
                                       std::to_string(port), "--ca-file", server->CaFile()};
    arguments.insert(arguments.end(), bootArguments.begin(), bootArguments.end());
    Start(arguments);
    Frame(3);
    app->SetRenderFrameInterval(1 << 20);
    ASSERT_NE(game->arenaClient, nullptr);
    client().timeouts.action = 1;
    Await([this] { return !client().refreshing; });
    token = game->profile->arenaToken;
  }

  // No text on screen shows the token or the client id.
  void ExpectNoIdentityShown(engine::Object& root) const {
    if (auto* text = root.GetComponent<engine::Text>()) {
      EXPECT_EQ(text->GetText().find(game->profile->arenaToken), std::string::npos) << root.Name();
      EXPECT_EQ(text->GetText().find(game->profile->arenaClient), std::string::npos) << root.Name();
    }
    for (engine::Object* child : root.Children()) ExpectNoIdentityShown(*child);
  }

  TikoArenaClient& client() { return *game->arenaClient; }
  TikoProfile& profile() { return *game->profile; }

  // Frames until the condition holds (answers arrive on the server's threads).
  template <class Condition>
  void Await(Condition done) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      Frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(done());
  }
  void Run(engine::Routine routine) {
    engine::RoutineHandle handle = game->StartRoutine(std::move(routine));
    Await([&] { return !handle.IsRunning(); });
  }

  // A wish recorded by the profile: 100 V before, the action pending.
  ArenaSubmission RecordWish(const std::string& song = "radio-weite") {
    profile().vBalance = 100;
    profile().arenaHistory.clear();
    profile().Save();
    ArenaSubmission wish;
    wish.tx = NewGuid();
    wish.run = NewGuid();
    wish.alias = profile().arenaAlias;
    wish.song = song;
    wish.mode = "radio";
    EXPECT_TRUE(profile().BeginArena("wish", &wish, true));
    return wish;
  }

  // A request sent past the game, with the profile's identity or another one.
  httplib::Result Direct(const std::string& route, const std::string& body, const std::string& client,
                         const std::string& secret) const {
    httplib::SSLClient direct("127.0.0.1", port);
    direct.enable_server_certificate_verification(true);
    direct.set_ca_cert_path(server->CaFile().c_str());
    httplib::Headers headers{{"X-Arena-Client", client}, {"Authorization", "Bearer " + secret}};
    return direct.Post("/api/arena/" + route, headers, body, "application/json");
  }
  void RegisterDirect(const std::string& client, const std::string& secret) const {
    auto answer = Direct("session", JsonWrite(ArenaRegistration{client, secret}), client, secret);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->status, 200);
  }

  std::vector<std::string> BodiesSentTo(const std::string& path) const {
    std::vector<std::string> bodies;
    for (const auto& request : server->Requests())
      if (request.path == path) bodies.push_back(request.body);
    return bodies;
  }

  std::vector<std::string> bootArguments;  // more of the game's command line
  server::ServerLimits limits;
  LogCapture log;
  TempFolder serverFolder;
  std::unique_ptr<server::StandInServer> server;
  std::unique_ptr<server::ArenaStandIn> arena;
  int port = 0;
  std::string token;
};

}  // namespace tiko::test

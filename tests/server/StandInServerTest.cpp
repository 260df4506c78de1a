#include "server/StandInServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "base/TempFolder.h"

#include <filesystem>
#include <fstream>

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

class StandInServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(content_ / "assets");
    std::ofstream(content_ / "assets" / "feed.json") << R"({"songs":[]})";
    std::ofstream(content_ / "secret.txt") << "outside";
    server_ =
        std::make_unique<StandInServer>(StandInServer::Options{(content_ / "assets").string(), "server-certs", 0});
    server_->Start();
  }
  void TearDown() override { server_.reset(); }
  std::unique_ptr<httplib::SSLClient> Client(bool trusted = true) {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->Port());
    client->enable_server_certificate_verification(true);
    if (trusted) client->set_ca_cert_path(server_->CaFile().c_str());
    client->set_read_timeout(std::chrono::seconds(5));
    return client;
  }

  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  fs::path content_{temp_.Path()};
  std::unique_ptr<StandInServer> server_;
};

TEST_F(StandInServerTest, ServesContentFilesOnlyBelowTheFolder) {
  auto client = Client();
  auto feed = client->Get("/feed.json?check=123");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 200);
  EXPECT_EQ(feed->body, R"({"songs":[]})");
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/missing.json"}) {
    auto answer = client->Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
}

TEST_F(StandInServerTest, ClientsWithoutTheCaAreRefused) {
  auto client = Client(false);
  client->set_ca_cert_path("/nonexistent-ca.pem");
  EXPECT_FALSE(client->Get("/feed.json"));
}

TEST_F(StandInServerTest, RoutesScriptsAndTheRequestLog) {
  server_->Route("POST", "/api/echo", [](const Request& request) {
    Response response;
    response.status = 201;
    response.body = "{\"got\":" + request.body + ",\"song\":\"" + request.Parameter("song") + "\"}";
    return response;
  });
  Response notJson;
  notJson.body = "not json";
  server_->Script("/api/echo", notJson);
  auto client = Client();
  httplib::Headers headers = {{"X-Arena-Client", "abc"}};
  auto scripted = client->Post("/api/echo?song=a%20b", headers, "1", "application/json");
  auto routed = client->Post("/api/echo?song=a%20b", headers, "2", "application/json");
  ASSERT_TRUE(scripted && routed);
  EXPECT_EQ(scripted->body, "not json");
  EXPECT_EQ(routed->status, 201);
  EXPECT_EQ(routed->body, R"({"got":2,"song":"a b"})");
  auto log = server_->Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].method, "POST");
  EXPECT_EQ(log[1].query, "song=a%20b");
  EXPECT_EQ(log[1].Header("x-arena-client"), "abc");
  EXPECT_EQ(log[1].body, "2");
}

TEST_F(StandInServerTest, FaultSwitches) {
  auto client = Client();
  server_->SetFault("/feed", Fault{.status = 503});
  EXPECT_EQ(client->Get("/feed.json")->status, 503);
  server_->SetFault("/feed", Fault{.redirectTo = "https://127.0.0.1:1/elsewhere"});
  auto redirected = client->Get("/feed.json");
  EXPECT_EQ(redirected->status, 302);
  EXPECT_EQ(redirected->get_header_value("Location"), "https://127.0.0.1:1/elsewhere");
  server_->SetFault("/feed", Fault{.corrupt = true});
  EXPECT_NE(client->Get("/feed.json")->body, R"({"songs":[]})");
  server_->SetFault("/feed", Fault{.truncateAfter = 4});
  EXPECT_FALSE(client->Get("/feed.json"));  // the connection closes before the announced length
  server_->ClearFaults();
  EXPECT_EQ(client->Get("/feed.json")->status, 200);
}

TEST_F(StandInServerTest, DelayOutlastsAShortClientTimeout) {
  server_->SetFault("", Fault{.delayMs = 600});
  auto client = Client();
  client->set_read_timeout(std::chrono::milliseconds(200));
  EXPECT_FALSE(client->Get("/feed.json"));
}

}  // namespace
}  // namespace tiko::server

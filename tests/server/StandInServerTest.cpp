/*
 * Starts a real StandInServer on loopback and checks what an HTTPS client gets from it: content
 * files, routes, scripted answers, injected faults, limits and TLS suites. The fixture writes a
 * small content folder and starts a server with default limits before each test. Tests then change
 * the running server through routes, scripts and faults, or replace it when they need other limits
 * or options. A client takes its port and CA file from the server when it is made, so a
 * replacement has to come before the client.
 */
#include "server/StandInServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "base/TempFolder.h"
#include "server/LoopbackClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tiko::server {
namespace {

namespace fs = std::filesystem;

class StandInServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(content_ / "assets");
    std::ofstream(content_ / "assets" / "feed.json") << R"({"songs":[]})";
    // Lies one level above the served assets folder, so a path that escapes from there finds a
    // real file, and its text gives the leak away.
    std::ofstream(content_ / "secret.txt") << "outside";
    Restart();
  }
  // Replaces the server with one under other limits, on the same content and certificate folders.
  // Clients made earlier keep the old server's port, so call this before Client().
  void Restart(ServerLimits limits = {}) {
    server_.reset();
    server_ = std::make_unique<StandInServer>(
        StandInServer::Options{(content_ / "assets").string(), temp_ / "certs", 0, limits});
    server_->Start();
  }
  void TearDown() override { server_.reset(); }
  std::unique_ptr<httplib::SSLClient> Client(bool trusted = true) {
    return LoopbackClient(*server_, trusted, std::chrono::seconds(5));
  }

  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  // Initialised from temp_ and therefore declared after it. It is the temporary folder itself,
  // which puts the certificates beside assets and not below the served folder.
  fs::path content_{temp_.Path()};
  std::unique_ptr<StandInServer> server_;
};

TEST_F(StandInServerTest, ServesContentFilesOnlyBelowTheFolder) {
  auto client = Client();
  auto feed = client->Get("/feed.json?check=123");
  ASSERT_TRUE(feed);
  EXPECT_EQ(feed->status, 200);
  EXPECT_EQ(feed->body, R"({"songs":[]})");
  // The first two paths, plain and percent-encoded, point at a file that exists, so their 404
  // shows a refusal and not merely an absent file.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/missing.json"}) {
    auto answer = client->Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 404) << path;
  }
}

TEST_F(StandInServerTest, ClientsWithoutTheCaAreRefused) {
  auto client = Client(false);
  // With no CA to check the server against, the handshake fails and the result is empty: the
  // client gets no HTTP status at all.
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
  // A scripted answer goes before the route of the same path and is used up by one request: the
  // first post gets "not json", the second reaches the route.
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
  // The log keeps the query as it was sent, while Parameter handed the route the decoded "a b".
  EXPECT_EQ(log[1].query, "song=a%20b");
  // Asked for in lower case although sent as X-Arena-Client: header names are matched without
  // regard to case.
  EXPECT_EQ(log[1].Header("x-arena-client"), "abc");
  EXPECT_EQ(log[1].body, "2");
}

TEST_F(StandInServerTest, FaultSwitches) {
  auto client = Client();
  // Each SetFault for the same path replaces the one before, so the steps need no clearing in
  // between; the 302 below would otherwise still be a 503.
  server_->SetFault("/feed", Fault{.status = 503});
  EXPECT_EQ(client->Get("/feed.json")->status, 503);
  // httplib follows redirects only when told to, so the client sees the 302 itself and does not
  // contact the target.
  server_->SetFault("/feed", Fault{.redirectTo = "https://127.0.0.1:1/elsewhere"});
  auto redirected = client->Get("/feed.json");
  EXPECT_EQ(redirected->status, 302);
  EXPECT_EQ(redirected->get_header_value("Location"), "https://127.0.0.1:1/elsewhere");
  server_->SetFault("/feed", Fault{.corrupt = true});
  EXPECT_NE(client->Get("/feed.json")->body, R"({"songs":[]})");
  // Four of the body's 12 bytes are sent.
  server_->SetFault("/feed", Fault{.truncateAfter = 4});
  EXPECT_FALSE(client->Get("/feed.json"));  // the connection closes before the announced length
  server_->ClearFaults();
  EXPECT_EQ(client->Get("/feed.json")->status, 200);
}

TEST_F(StandInServerTest, AFaultInOneRouteIsAnswered500AndTheServerGoesOn) {
  server_->Route("GET", "/api/throws", [](const Request&) -> Response { throw std::runtime_error("broken"); });
  // An int is not a std::exception, so a handler that catches only that type would let this one
  // through.
  server_->Route("GET", "/api/throws-other", [](const Request&) -> Response { throw 7; });
  server_->StreamRoute("/api/stream-throws", [](const Request&) -> StreamAnswer { throw std::logic_error("no"); });
  auto client = Client();
  for (const char* path : {"/api/throws", "/api/throws-other", "/api/stream-throws"}) {
    auto answer = client->Get(path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 500) << path;
    EXPECT_EQ(client->Get("/feed.json")->status, 200) << path;
  }
}

// A TCP connection to the port that never sends a byte.
int IdleConnection(int port) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Non-blocking, the connection is in progress; the poll below waits for it.
  static_cast<void>(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  pollfd connected{socket, POLLOUT, 0};
  ::poll(&connected, 1, 10'000);  // the limit only catches a hang
  // The caller owns the descriptor and has to close it.
  return socket;
}

// True once the peer has closed: recv then gives 0, or -1 after a reset. The zero time-out makes
// poll return at once, so an open connection with nothing to read counts as not closed.
bool ClosedByTheServer(int socket) {
  pollfd entry{socket, POLLIN, 0};
  char byte = 0;
  return ::poll(&entry, 1, 0) > 0 && ::recv(socket, &byte, 1, 0) <= 0;
}

// Connections that never start TLS wait without holding a worker, the oldest from one address are
// closed beyond its cap, and a client's requests are answered all the while.
TEST_F(StandInServerTest, IdleConnectionsKeepNoClientWaiting) {
  std::vector<int> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(IdleConnection(server_->Port()));
  auto client = Client();  // its 5-s read time-out only catches a hang
  for (int i = 0; i < 20; ++i) {
    auto answer = client->Get("/feed.json");
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ(answer->status, 200) << i;
  }
  // Must not exceed the 300 connections opened above, or the unsigned subtraction below would wrap
  // round to a huge number.
  const std::size_t cap = ConnectionLimits{}.perAddress;
  EXPECT_LE(server_->HeldConnections(), cap + 1);
  const auto closed = std::count_if(idle.begin(), idle.end(), ClosedByTheServer);
  // A lower bound, because the client connects from the same address and may push out one more
  // idle connection.
  EXPECT_GE(static_cast<std::size_t>(closed), idle.size() - cap);
  for (int socket : idle) ::close(socket);
}

TEST_F(StandInServerTest, FeedFilesAndTheUpdateManifestNameTheServerItself) {
  fs::create_directories(content_ / "assets" / "catalog");
  fs::create_directories(content_ / "assets" / "tiko");
  // All three files hold the same text, so a difference between the answers can come only from
  // their paths.
  const std::string text = R"({"packageBase":"https://127.0.0.1:8443/songs/a-r1/"})";
  std::ofstream(content_ / "assets" / "catalog" / "feed.json") << text;
  std::ofstream(content_ / "assets" / "tiko" / "version.json") << text;
  std::ofstream(content_ / "assets" / "package.json") << text;
  server_.reset();
  // Built here and not through Restart, which passes on limits but no rewriteOrigin.
  server_ = std::make_unique<StandInServer>(StandInServer::Options{.contentFolder = (content_ / "assets").string(),
                                                                   .certificateFolder = temp_ / "certs",
                                                                   .rewriteOrigin = "https://127.0.0.1:8443"});
  server_->Start();
  auto client = Client();
  const std::string own = R"({"packageBase":")" + server_->BaseAddress() + R"(/songs/a-r1/"})";
  EXPECT_EQ(client->Get("/catalog/feed.json")->body, own);
  EXPECT_EQ(client->Get("/tiko/version.json")->body, own);
  EXPECT_EQ(client->Get("/package.json")->body, text);  // package files keep their digests
}

TEST_F(StandInServerTest, PacedAndStalledBodiesAnnounceTheirWholeLength) {
  // The 12 bytes take about 0.12 s at this rate, far below the client's 5-second read time-out.
  server_->SetFault("/feed", Fault{.bytesPerSecond = 100});
  auto client = Client();
  auto paced = client->Get("/feed.json");
  ASSERT_TRUE(paced);
  EXPECT_EQ(paced->body, R"({"songs":[]})");
  server_->SetFault("/feed", Fault{.stallAfter = 3});
  // Shortened so that the stalled answer ends the test after 0.3 s of silence instead of 5 s.
  client->set_read_timeout(std::chrono::milliseconds(300));
  EXPECT_FALSE(client->Get("/feed.json"));  // three bytes, then nothing until the client gives up
}

TEST_F(StandInServerTest, DelayOutlastsAShortClientTimeout) {
  server_->SetFault("", Fault{.delayMs = 600});
  auto client = Client();
  // A third of the delay. Were the two close together, a slow machine could let the answer arrive
  // in time.
  client->set_read_timeout(std::chrono::milliseconds(200));
  EXPECT_FALSE(client->Get("/feed.json"));
}

TEST_F(StandInServerTest, RefusesNulsAndLinksOutOfTheFolder) {
  // Relative targets are resolved from the link's own folder: this one stays in assets, while
  // ../secret.txt below leads out of it.
  fs::create_symlink("feed.json", content_ / "assets" / "latest.json");
  fs::create_symlink("../secret.txt", content_ / "assets" / "leak.txt");
  // Leads to the parent of assets, so /up/secret.txt leaves the folder without any ".." in the
  // request.
  fs::create_directory_symlink(content_, content_ / "assets" / "up");
  struct Case {
    const char* path;
    int status;
  };
  const Case cases[] = {
      {"/feed.json%00.png", 400},                      // would be feed.json served as a picture
      {"/feed%00.json", 400},     {"/leak.txt", 404},  // a link to a file outside
      {"/up/secret.txt", 404},                         // through a linked folder outside
      {"/latest.json", 200},                           // a link that stays inside is served
  };
  auto client = Client();
  for (const auto& c : cases) {
    auto answer = client->Get(c.path);
    ASSERT_TRUE(answer) << c.path;
    EXPECT_EQ(answer->status, c.status) << c.path;
    // Looks for the secret file's text, so a leak in the body of an error answer is caught as
    // well.
    EXPECT_EQ(answer->body.find("outside"), std::string::npos) << c.path;
  }
}

httplib::Headers ManyHeaders(int count, std::size_t valueBytes) {
  httplib::Headers headers;
  for (int i = 0; i < count; ++i) headers.emplace("X-Field-" + std::to_string(i), std::string(valueBytes, 'v'));
  return headers;
}

TEST_F(StandInServerTest, RefusesOversizedHeadersAndBodies) {
  Restart({.bodyBytes = 1000});
  server_->Route("POST", "/api/echo", [](const Request&) { return Response{.body = "{}"}; });
  struct Case {
    const char* name;
    int headers;
    std::size_t headerValueBytes;
    std::size_t bodyBytes;
    int status;
  };
  // The body limit is inclusive: 1000 bytes pass and 1001 give 413. The two 431 cases send no
  // body, so only their headers can be refused, one for the number of fields and one for their
  // size, 20 times 4,000 bytes.
  const Case cases[] = {
      {"within the limits", 20, 100, 1000, 200},
      {"20,000 header fields", 20000, 1, 0, 431},
      {"80 KiB of header values", 20, 4000, 0, 431},
      {"a body above the limit", 1, 1, 1001, 413},
  };
  for (const auto& c : cases) {
    // A new client for each case, so none depends on whether the connection outlived the refusal
    // before it.
    auto answer = Client()->Post("/api/echo", ManyHeaders(c.headers, c.headerValueBytes), std::string(c.bodyBytes, 'b'),
                                 "application/json");
    ASSERT_TRUE(answer) << c.name;
    EXPECT_EQ(answer->status, c.status) << c.name;
  }
}

TEST_F(StandInServerTest, TheRequestLogKeepsTheNewestWithBodiesCut) {
  Restart({.loggedRequests = 3, .loggedBodyBytes = 4});
  auto client = Client();
  // No route is set for this path; the requests are logged all the same.
  for (const char* body : {"one", "two", "three", "four!", "five"}) client->Post("/api/log", body, "text/plain");
  auto log = server_->Requests();
  ASSERT_EQ(log.size(), 3u);
  // The oldest kept entry comes first. Of five posts the last three remain, each cut to 4 bytes:
  // "three" becomes "thre", "four!" becomes "four" and "five" just fits.
  EXPECT_EQ(log[0].body, "thre");
  EXPECT_EQ(log[1].body, "four");
  EXPECT_EQ(log[2].body, "five");
  // Counts the two requests that have dropped out of the log as well.
  EXPECT_EQ(server_->RequestCount(), 5u);
}

TEST_F(StandInServerTest, APortInUseOrOutOfRangeIsRefused) {
  struct Case {
    int port;
    const char* message;
  };
  // Cut to 16 bits, 70000 would turn into port 4464 and -1 into 65535, so the range has to be
  // checked before the number reaches the socket address.
  const Case cases[] = {
      {server_->Port(), "another program holds the port"},
      {70000, "port must be 0 to 65535"},
      {-1, "port must be 0 to 65535"},
  };
  for (const auto& c : cases) {
    // Stands outside the try block: the constructor has to accept even a port out of range, and
    // the refusal comes from Start.
    StandInServer second({(content_ / "assets").string(), temp_ / "certs", c.port});
    try {
      second.Start();
      ADD_FAILURE() << c.port << " started";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(Client()->Get("/feed.json")->status, 200);  // the first server still answers
}

TEST_F(StandInServerTest, Tls12OffersOnlyEphemeralKeysWithAuthenticatedEncryption) {
  struct Case {
    const char* suite;
    bool connects;
  };
  const Case cases[] = {
      {"AES128-SHA", false},            // static RSA key exchange, CBC, SHA-1
      {"AES256-GCM-SHA384", false},     // static RSA key exchange
      {"ECDHE-RSA-AES128-SHA", false},  // CBC
      {"ECDHE-RSA-AES128-GCM-SHA256", true},
      {"ECDHE-RSA-AES256-GCM-SHA384", true},
      {"ECDHE-RSA-CHACHA20-POLY1305", true},
  };
  for (const auto& c : cases) {
    auto client = Client();
    // TLS 1.3 suites are not governed by the cipher list set below. Without this cap both sides
    // could agree on 1.3, and the suites expected to fail would connect.
    SSL_CTX_set_max_proto_version(client->ssl_context(), TLS1_2_VERSION);
    // Gives 0 when the local OpenSSL knows no such suite; a failed connection would then say
    // nothing about the server.
    ASSERT_EQ(SSL_CTX_set_cipher_list(client->ssl_context(), c.suite), 1) << c.suite;
    EXPECT_EQ(static_cast<bool>(client->Get("/feed.json")), c.connects) << c.suite;
  }
}

}  // namespace
}  // namespace tiko::server

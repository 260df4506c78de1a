/*
 * Drives WebClient over HTTPS against a local StandInServer that serves one 1000-byte file and can
 * be told to misbehave. A test typically sets a fault or a scripted answer, sends a request, polls
 * it to its end with Wait and then checks the outcome and, for downloads, the file on disk. State
 * tells how a request ended, Failure and Error tell why, and Succeeded needs both a finished
 * exchange and a good status.
 */
#include "engine/web/WebClient.h"

#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "server/StandInServer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using tiko::server::Fault;
using tiko::server::StandInServer;

class WebClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "content");
    std::ofstream(folder_ / "content" / "feed.json") << std::string(1000, 'x');
    // Port 0 asks for a free port, which Port then reports. The server starts before the client is
    // made, because the client is given the server's CA file to trust.
    server_ = std::make_unique<StandInServer>(
        StandInServer::Options{(folder_ / "content").string(), (folder_ / "certs").string(), 0});
    server_->Start();
    client_ = std::make_unique<WebClient>(server_->CaFile());
  }
  void TearDown() override {
    client_.reset();
    server_.reset();
  }
  std::string Url(const std::string& path) const { return server_->BaseAddress() + path; }
  // Polls like the frame loop does until the request ends (bounded).
  void Wait(const std::shared_ptr<WebRequest>& request) {
    // At least 10 seconds in all: 2000 rounds of 5 ms or more. A failed ASSERT below leaves Wait
    // but not the calling test, which then goes on with an unfinished request.
    for (int frame = 0; frame < 2000 && !request->IsFinished(); ++frame) {
      client_->Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(request->IsFinished());
  }

  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  // Initialised from temp_, so it has to be declared after it.
  fs::path folder_{temp_.Path()};
  std::unique_ptr<StandInServer> server_;
  std::unique_ptr<WebClient> client_;
};

TEST_F(WebClientTest, GetsIntoMemoryAndPostsWithHeaders) {
  auto get = client_->Send({.url = Url("/feed.json?check=1")});
  Wait(get);
  EXPECT_TRUE(get->Succeeded());
  EXPECT_EQ(get->Body().size(), 1000u);
  EXPECT_EQ(get->BytesReceived(), 1000);

  tiko::server::Response created;
  created.status = 201;
  created.body = "{\"ok\":true}";
  server_->Script("/api/arena/session", created);
  auto post = client_->Send({.method = "POST",
                             .url = Url("/api/arena/session"),
                             .headers = {{"Content-Type", "application/json"}, {"X-Arena-Client", "c1"}},
                             .body = "{\"a\":1}"});
  Wait(post);
  EXPECT_TRUE(post->Succeeded());
  EXPECT_EQ(post->Status(), 201);
  auto seen = server_->Requests().back();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "{\"a\":1}");
  EXPECT_EQ(seen.Header("X-Arena-Client"), "c1");
  EXPECT_EQ(seen.Header("Content-Type"), "application/json");
}

TEST_F(WebClientTest, DownloadsToAFileAndRemovesItOnEveryFailure) {
  std::string target = (folder_ / "download.bin").string();
  // The cap is inclusive: the 1000-byte body passes at 1000 and fails at 999 below.
  auto ok = client_->Send({.url = Url("/feed.json"), .maxBytes = 1000, .toFile = target});
  Wait(ok);
  EXPECT_TRUE(ok->Succeeded());
  EXPECT_EQ(fs::file_size(target), 1000u);

  struct Case {
    const char* name;
    Fault fault;
    std::int64_t maxBytes;
    double timeout;
  };
  // The file of the successful download is still in place when the first case runs, so a failed
  // request must leave nothing at the target even if a file was there before. The time-out case
  // delays the answer by 800 ms against a limit of 200 ms.
  for (const auto& c :
       {Case{"size cap", Fault{}, 999, 10}, Case{"status", Fault{.status = 500}, 0, 10},
        Case{"redirect", Fault{.redirectTo = Url("/feed.json")}, 0, 10},
        Case{"truncated", Fault{.truncateAfter = 10}, 0, 10}, Case{"time-out", Fault{.delayMs = 800}, 0, 0.2}}) {
    server_->ClearFaults();
    server_->SetFault("/feed", c.fault);
    auto failed = client_->Send(
        {.url = Url("/feed.json"), .timeoutSeconds = c.timeout, .maxBytes = c.maxBytes, .toFile = target});
    Wait(failed);
    EXPECT_FALSE(failed->Succeeded()) << c.name;
    EXPECT_FALSE(fs::exists(target)) << c.name;
  }
}

TEST_F(WebClientTest, FailuresSayWhy) {
  server_->SetFault("/feed", Fault{.redirectTo = Url("/feed.json")});
  auto redirected = client_->Send({.url = Url("/feed.json")});
  Wait(redirected);
  EXPECT_EQ(redirected->State(), WebState::Failed);
  EXPECT_EQ(redirected->Error(), "redirect refused");

  server_->SetFault("/feed", Fault{.status = 404});
  auto missing = client_->Send({.url = Url("/feed.json")});
  Wait(missing);
  // An error status is still a complete answer, so the state is Done and not Failed; code that
  // needs a good answer has to ask Succeeded.
  EXPECT_EQ(missing->State(), WebState::Done);
  EXPECT_EQ(missing->Status(), 404);
  EXPECT_FALSE(missing->Succeeded());

  server_->ClearFaults();
  auto capped = client_->Send({.url = Url("/feed.json"), .maxBytes = 10});
  Wait(capped);
  EXPECT_EQ(capped->Error(), "size limit exceeded");
}

// Idling until a moment moves the transfers on, so a download ends within the idle time, and the
// finish callback runs once with the request's outcome, its file closed.
TEST_F(WebClientTest, IdlingMovesADownloadOnAndTheFinishCallbackSeesItsFile) {
  std::string target = (folder_ / "idle.bin").string();
  std::vector<std::int64_t> seen;
  // The callback holds references to target and seen, so both must outlive the request. Reading
  // the size inside it shows that the file is complete by then, and the single entry of 1000 in
  // seen shows a single call.
  auto request = client_->Send({.url = Url("/feed.json"), .toFile = target, .onFinished = [&](const WebRequest& done) {
                                  EXPECT_TRUE(done.Succeeded());
                                  seen.push_back(static_cast<std::int64_t>(fs::file_size(target)));
                                }});
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!request->IsFinished() && std::chrono::steady_clock::now() < until)
    client_->PollUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  ASSERT_TRUE(request->IsFinished());
  EXPECT_TRUE(request->Succeeded());
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1000}));
  client_->PollUntil(std::chrono::steady_clock::now());  // nothing running: returns at once
  EXPECT_EQ(seen.size(), 1u);
}

TEST(WebTimeoutTest, ClampsToWholeMillisecondsAndRefusesNaN) {
  struct Case {
    double seconds;
    std::optional<long> milliseconds;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Half a millisecond is raised to 1, as are zero and negative values, so none of them turns into
  // 0. 3e6 seconds are 3e9 ms and come out at the upper bound, like 1e300 and infinity. NaN cannot
  // be clamped to either end and gives no value.
  for (const Case& c : {Case{30, 30000}, Case{0.2, 200}, Case{0.0005, 1}, Case{0, 1}, Case{-5, 1}, Case{-inf, 1},
                        Case{3e6, kMaxWebTimeoutMs}, Case{1e300, kMaxWebTimeoutMs}, Case{inf, kMaxWebTimeoutMs},
                        Case{std::numeric_limits<double>::quiet_NaN(), std::nullopt}})
    EXPECT_EQ(WebTimeoutMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

TEST_F(WebClientTest, AnEndlessTimeOutWaitsAndNaNIsRefused) {
  for (double endless : {std::numeric_limits<double>::infinity(), 1e300}) {
    auto request = client_->Send({.url = Url("/feed.json"), .timeoutSeconds = endless});
    Wait(request);
    EXPECT_TRUE(request->Succeeded()) << endless << " " << request->Error();
  }
  // NaN is refused inside Send: the request comes back already failed, without a Poll, and does
  // not count as active.
  auto refused = client_->Send({.url = Url("/feed.json"), .timeoutSeconds = std::nan("")});
  EXPECT_EQ(refused->State(), WebState::Failed);
  EXPECT_EQ(refused->Error(), "time-out is not a number");
  EXPECT_EQ(client_->ActiveCount(), 0u);
}

TEST_F(WebClientTest, EachFailureHasItsKind) {
  struct Case {
    const char* name;
    Fault fault;
    WebRequestOptions options;
    WebFailure failure;
  };
  const std::string url = Url("/feed.json");
  // The limits are chosen so that the intended cause ends the request. The stalled case sends 100
  // bytes and goes silent, with the total limit turned off by 0 so that the 1-second stall limit
  // decides. A 503 has the kind Status even though the exchange itself completed.
  const Case cases[] = {
      {"answered", Fault{}, {.url = url}, WebFailure::None},
      {"status", Fault{.status = 503}, {.url = url}, WebFailure::Status},
      {"redirect", Fault{.redirectTo = url}, {.url = url}, WebFailure::Redirect},
      {"cut short", Fault{.truncateAfter = 10}, {.url = url}, WebFailure::Transport},
      {"over the cap", Fault{}, {.url = url, .maxBytes = 999}, WebFailure::OverCap},
      {"total limit", Fault{.delayMs = 800}, {.url = url, .timeoutSeconds = 0.2}, WebFailure::TimedOut},
      {"stalled body",
       Fault{.stallAfter = 100},
       {.url = url, .timeoutSeconds = 0, .stallSeconds = 1},
       WebFailure::Stalled},
      {"no connection", Fault{}, {.url = "https://127.0.0.1:1/feed.json", .connectSeconds = 1}, WebFailure::Transport},
  };
  for (const auto& c : cases) {
    server_->ClearFaults();
    server_->SetFault("/feed", c.fault);
    auto request = client_->Send(c.options);
    Wait(request);
    EXPECT_EQ(request->Failure(), c.failure) << c.name;
    EXPECT_EQ(request->Succeeded(), c.failure == WebFailure::None) << c.name;
  }
  // Aborted before any Poll; the kind must be set by the time Abort returns.
  auto aborted = client_->Send({.url = url});
  aborted->Abort();
  EXPECT_EQ(aborted->Failure(), WebFailure::Aborted);
}

TEST_F(WebClientTest, ASlowBodyThatKeepsComingIsNotCutByTheStallLimit) {
  // 1000 bytes at 300 bytes a second last about 3.3 s: longer than the stall limit, never silent for
  // long (the limit leaves room for a busy machine, e.g. under ThreadSanitizer).
  server_->SetFault("/feed", Fault{.bytesPerSecond = 300});
  // With timeoutSeconds 0 there is no total limit, so the 2-second stall limit is what could cut
  // the transfer, and it must measure silence, not overall length.
  auto request = client_->Send({.url = Url("/feed.json"), .timeoutSeconds = 0, .stallSeconds = 2});
  Wait(request);
  EXPECT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->Body(), std::string(1000, 'x'));
}

TEST_F(WebClientTest, RefusesAnUntrustedServerAndPlainHttp) {
  WebClient untrusting;  // the system's authorities do not know the stand-in's CA
  auto request = untrusting.Send({.url = Url("/feed.json"), .timeoutSeconds = 5});
  // Wait polls client_, so this second client needs a loop of its own. The request's 5-second
  // limit runs out before the loop's 10 seconds do.
  for (int frame = 0; frame < 2000 && !request->IsFinished(); ++frame) {
    untrusting.Poll();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(request->State(), WebState::Failed);

  std::string plain = "http://127.0.0.1:" + std::to_string(server_->Port()) + "/feed.json";
  auto http = client_->Send({.url = plain});
  Wait(http);
  EXPECT_EQ(http->State(), WebState::Failed);
}

// A kept-alive connection the server closed while idle holds only its TLS close notice and end of
// stream; the next requests, with no limits of their own to end a hang, get their answers, and a
// body cut short on such a connection ends as a failure.
TEST_F(WebClientTest, AConnectionTheServerClosedBetweenRequestsIsNotLeftHanging) {
  const WebRequestOptions endless{.url = Url("/feed.json"), .timeoutSeconds = 0};
  auto first = client_->Send(endless);
  Wait(first);
  ASSERT_TRUE(first->Succeeded()) << first->Error();
  struct Case {
    const char* name;
    Fault fault;
    bool succeeds;
  };
  for (const auto& c : {Case{"answered", Fault{}, true}, Case{"cut short", Fault{.truncateAfter = 10}, false},
                        Case{"answered again", Fault{}, true}}) {
    // The new server takes the same port and certs folder, so the URL in endless stays right and
    // the client can go on trusting it. The port is read before the old server goes, and the old
    // server must be gone before its port can be bound again.
    const int port = server_->Port();
    server_.reset();  // closes every connection, the idle one the client keeps too
    server_ = std::make_unique<StandInServer>(
        StandInServer::Options{(folder_ / "content").string(), (folder_ / "certs").string(), port});
    ASSERT_EQ(server_->Start(), port);
    server_->SetFault("/feed", c.fault);
    auto request = client_->Send(endless);
    Wait(request);
    EXPECT_EQ(request->Succeeded(), c.succeeds) << c.name << " " << request->Error();
    if (c.succeeds) {
      EXPECT_EQ(request->Body(), std::string(1000, 'x')) << c.name;
    }
  }
}

TEST_F(WebClientTest, AbortEndsTheTransferAndRemovesTheFile) {
  server_->SetFault("/feed", Fault{.delayMs = 500});
  std::string target = (folder_ / "aborted.bin").string();
  auto request = client_->Send({.url = Url("/feed.json"), .toFile = target});
  // The 500 ms delay holds the answer back, so Abort meets a request still in progress. The checks
  // follow without another Poll: the state, the file and the active count must be settled when
  // Abort returns.
  client_->Poll();
  request->Abort();
  EXPECT_EQ(request->State(), WebState::Aborted);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(client_->ActiveCount(), 0u);
}

}  // namespace
}  // namespace engine

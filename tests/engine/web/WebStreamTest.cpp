// The endless GET against the stand-in server: bytes arrive in order on the stream's thread, a
// server that goes silent is a stall, Close() aborts and joins, and refusals fail with their cause.

#include "engine/web/WebStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/TempFolder.h"
#include "server/StandInServer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using tiko::server::Fault;
using tiko::server::StandInServer;
using tiko::server::StreamAnswer;

// Each test gives the server a route with Serve, opens a stream on it and polls State() with
// WaitFor until it leaves Running or enough bytes have come, then checks the end state, the error
// text and the bytes. The bytes are appended to got_ on the stream's own thread, so mutex_ guards
// them and the tests read them through Got().
class WebStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_ / "content");
    std::ofstream(folder_ / "content" / "plain.txt") << "plain";
    server_ = std::make_unique<StandInServer>(
        StandInServer::Options{(folder_ / "content").string(), (folder_ / "certs").string(), 0});
    server_->Start();
  }
  // A stream of `pieces` pieces of 1,000 bytes ('a', 'b', ...), then, when `silent`, nothing more
  // while the connection stays open.
  void Serve(int pieces, bool silent, bool endless = false) {
    server_->StreamRoute("/live", [=](const tiko::server::Request&) {
      // The count is made anew for each request, so every stream starts at 'a'; it is shared
      // because the provider's lambda cannot change what it captured by value.
      auto sent = std::make_shared<int>(0);
      StreamAnswer answer;
      answer.provider = [=](std::string& out) {
        if (endless || *sent < pieces) out.assign(1000, static_cast<char>('a' + (*sent)++ % 26));
        // False ends the body. With 30 pieces, the 30th call fills the last piece and returns
        // false at once; a silent stream of 3 leaves `out` untouched from the fourth call on and
        // still returns true.
        return endless || silent || *sent < pieces;
      };
      return answer;
    });
  }
  // The callback keeps `this`, so the stream must be gone before the fixture; the tests hold it in
  // a local.
  std::unique_ptr<WebStream> Open(const std::string& path, double stall = 10) {
    return std::make_unique<WebStream>(WebStreamOptions{server_->BaseAddress() + path, server_->CaFile(), 5, stall},
                                       [this](const std::uint8_t* data, std::size_t size) {
                                         std::lock_guard lock(mutex_);
                                         got_.append(reinterpret_cast<const char*>(data), size);
                                       });
  }
  // Gives up silently after about ten seconds (2000 × 5 ms), so the caller must check the outcome
  // itself.
  static void WaitFor(const std::function<bool()>& done) {
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string Got() {
    std::lock_guard lock(mutex_);
    return got_;
  }

  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  // Built from temp_, so it must stay declared after it.
  fs::path folder_{temp_.Path()};
  std::unique_ptr<StandInServer> server_;
  std::mutex mutex_;
  std::string got_;
};

TEST_F(WebStreamTest, BytesArriveInOrderUntilTheServerEndsTheBody) {
  Serve(30, false);
  auto stream = Open("/live");
  WaitFor([&] { return stream->State() != WebStream::End::Running; });
  EXPECT_EQ(stream->State(), WebStream::End::Finished) << stream->Error();
  EXPECT_EQ(stream->Status(), 200);
  ASSERT_EQ(Got().size(), 30'000u);
  // The letters wrap after 'z': piece 26 starts with 'a' again.
  for (int piece = 0; piece < 30; ++piece) EXPECT_EQ(Got()[piece * 1000], 'a' + piece % 26) << piece;
  // The server may drop its side later than the client sees the end, so the count is polled first.
  WaitFor([&] { return server_->OpenStreams() == 0; });
  EXPECT_EQ(server_->OpenStreams(), 0);
}

TEST_F(WebStreamTest, AServerThatGoesSilentIsAStall) {
  Serve(3, true);
  // The short stall limit lets the failure come before WaitFor gives up.
  auto stream = Open("/live", 1);
  WaitFor([&] { return stream->State() != WebStream::End::Running; });
  EXPECT_EQ(stream->State(), WebStream::End::Failed);
  EXPECT_NE(stream->Error().find("no data"), std::string::npos) << stream->Error();
  EXPECT_EQ(Got().size(), 3000u);
}

TEST_F(WebStreamTest, CloseAbortsAnEndlessStreamAndJoins) {
  Serve(0, false, true);
  auto stream = Open("/live");
  WaitFor([&] { return Got().size() >= 50'000; });
  EXPECT_EQ(server_->OpenStreams(), 1);
  stream->Close();
  EXPECT_EQ(stream->State(), WebStream::End::Closed);
  // Counted only after Close() has returned; the pause then gives a late piece time to show
  // itself.
  std::size_t atClose = Got().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Got().size(), atClose) << "nothing arrives after Close()";
  WaitFor([&] { return server_->OpenStreams() == 0; });
  EXPECT_EQ(server_->OpenStreams(), 0);
}

TEST_F(WebStreamTest, RefusalsFailWithTheirCause) {
  Serve(5, false);
  struct Case {
    const char* name;
    std::string path;
    Fault fault;
    const char* error;
  };
  Fault unavailable;
  unavailable.status = 503;
  Fault moved;
  // The target is a working stream, so a followed redirect would deliver bytes instead of failing
  // with 302.
  moved.redirectTo = "/live";
  const Case cases[] = {
      {"status", "/live", unavailable, "HTTP 503"},
      {"redirect", "/plain.txt", moved, "HTTP 302"},
      {"not found", "/missing", {}, "HTTP 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the 503 on /live would outlast its own case.
    server_->ClearFaults();
    server_->SetFault(c.path, c.fault);
    got_.clear();
    auto stream = Open(c.path);
    WaitFor([&] { return stream->State() != WebStream::End::Running; });
    EXPECT_EQ(stream->State(), WebStream::End::Failed);
    EXPECT_EQ(stream->Error(), c.error);
    EXPECT_EQ(Got(), "") << "an error page is no stream";
  }
  int port = server_->Port();
  server_->Stop();
  auto closed = std::make_unique<WebStream>(
      WebStreamOptions{"https://127.0.0.1:" + std::to_string(port) + "/live", server_->CaFile(), 5, 10},
      [](const std::uint8_t*, std::size_t) {});
  WaitFor([&] { return closed->State() != WebStream::End::Running; });
  EXPECT_EQ(closed->State(), WebStream::End::Failed);
  // Only some text is required here, not an exact wording as in the cases above.
  EXPECT_FALSE(closed->Error().empty());
}

}  // namespace
}  // namespace engine

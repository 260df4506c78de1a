#pragma once
// The real game headless: offscreen GLES in a small window (software GL is slow), the fixed step
// 1/120, the built assets, a temporary data folder, and the game started as the program starts it.
// Frames are not drawn unless a test asks; a screenshot draws the moment it shows.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/app/StopSignal.h"
#include "engine/app/Time.h"
#include "engine/app/Workers.h"
#include "engine/assets/Resources.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/web/WebClient.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace tiko::test {

// A port on 127.0.0.1 that this test holds without listening: a connection to it is refused at
// once, so a game that talks to its default server never reaches a program that holds that port.
class RefusingPort {
 public:
  RefusingPort() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("no port to hold on 127.0.0.1");
    port_ = ntohs(address.sin_port);
  }
  ~RefusingPort() { ::close(socket_); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const noexcept { return port_; }

 private:
  int socket_ = -1;
  int port_ = 0;
};

class GameTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TikoGame::FailShellForTest.clear();
    beforeFrame = nullptr;
    app.reset();
    Bridge::Reset();
  }

  void Start(std::vector<std::string> extra = {}) {
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    std::vector<std::string> arguments{"--headless",   "--fixed-step",   "1/120",      "--window",   "270x480",
                                       "--assets-dir", assets->string(), "--data-dir", folder.Path()};
    // A test's own --server-port comes later and wins.
    arguments.insert(arguments.end(), {"--server-port", std::to_string(noServer.Port())});
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    app = std::make_unique<engine::App>(GameIdentity(), engine::LaunchOptions::Parse(arguments, GameFlags()));
    app->Start();
    // Software drawing is most of a frame's cost: only the pictures a test takes are drawn (it
    // sets an interval of its own to watch frames drawn), whatever the game asks for.
    app->SetRenderFrameInterval(kNoDrawing);
    game = StartGame(*app);
  }
  static constexpr int kNoDrawing = 1 << 20;

  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      if (beforeFrame) beforeFrame();
      app->RunFrame();
    }
  }

  // Runs frames until the condition holds (at most `limit` frames); false when it never did.
  template <class F>
  bool RunUntil(F condition, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      Frame();
    }
    return condition();
  }

  // From now on, before each frame: the game's web requests have their answers and the workers'
  // jobs (decodes, covers) are done, so no game time passes while the machine works on them,
  // however busy it is. The limit only catches a hang (a request the server holds ends at its own
  // time-out).
  void AwaitEventsBeforeEachFrame() {
    beforeFrame = [this] {
      // A stop signal ends the waits too; the frame after them then stops the test.
      if (!app->Web().WaitForAnswers(kHangSeconds) && engine::StopSignal::Received() == 0)
        ADD_FAILURE() << "a web request hung";
      if (!engine::Workers::Shared().WaitIdle(kHangSeconds) && engine::StopSignal::Received() == 0)
        ADD_FAILURE() << "a worker job hung";
    };
  }
  static constexpr double kHangSeconds = 60;

  // Runs frames until the condition holds, for what comes in wall time whatever the frames do (a
  // download the server paces): at most `seconds` of wall time, a limit that only catches a hang.
  template <class F>
  bool RunUntilWithin(F condition, double seconds = kHangSeconds) {
    for (const auto until = HangDeadline(seconds); !condition() && Before(until);) Frame();
    return condition();
  }
  static std::chrono::steady_clock::time_point HangDeadline(double seconds = kHangSeconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }
  static bool Before(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::steady_clock::now() < deadline;
  }

  DesktopBridges& Platform() { return *DesktopBridges::Current(); }

  static engine::Vector2 Centre(engine::Object& object) {
    auto& r = *engine::RectTransform::Of(object);
    engine::Vector3 w = r.LocalToWorld(r.GetRect().Center());
    return {w.x, w.y};
  }

  void Tap(engine::Object& object) {
    engine::Vector2 at = Centre(object);
    app->Script().Tap(7, at.x, at.y, engine::Time::RealTime(), 0.05);
    Frame(12);
  }

  void PressEscape() {
    double now = engine::Time::RealTime();
    app->Script().Add({.kind = engine::InputKind::KeyDown, .key = engine::Key::Escape, .timestamp = now});
    app->Script().Add({.kind = engine::InputKind::KeyUp, .key = engine::Key::Escape, .timestamp = now + 0.02});
    Frame(4);
  }

  // A picture of this moment; drawn now when the last frame skipped drawing.
  void Screenshot(const std::string& name) {
    if (!app->RenderedLastFrame()) app->DrawNow();
    std::filesystem::create_directories("screenshots");
    engine::Graphics::SaveScreenshot("screenshots/" + name);
  }

  // The first object of that name below the menu root, inactive ones included.
  engine::Object* Find(const std::string& name) const { return FindBelow(game->menu->Owner(), name); }
  static engine::Object* FindBelow(engine::Object& root, const std::string& name) {
    for (engine::Object* child : root.Children()) {
      if (child->Name() == name) return child;
      if (engine::Object* found = FindBelow(*child, name)) return found;
    }
    return nullptr;
  }

  RefusingPort noServer;
  TempFolder folder;
  std::unique_ptr<engine::App> app;
  TikoGame* game = nullptr;
  // Runs before every frame: a wait for an event the game's virtual clock must not outrun.
  std::function<void()> beforeFrame;
};

}  // namespace tiko::test

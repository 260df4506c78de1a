// The devices the frame loop drives: the null audio output on the virtual clock, scripted input,
// and web requests awaited by routines.
#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/app/HeadlessApp.h"
#include "engine/app/Time.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Object.h"
#include "server/StandInServer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Makes the test's folder before an app starts, and keeps it until the app, a local of the test
// body, is gone.
class AppDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root / "content"); }
  std::unique_ptr<App> Make(const std::vector<std::string>& extra) {
    return StartHeadless({"EngineTests", "Devices", "Devices"}, root, extra);
  }
  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  fs::path root{temp_.Path()};
};

// Samples the audio clock and the number of fingers down once per Update, so the index in either
// list is the frame number.
class DspProbe : public Behaviour {
 public:
  std::vector<double> dsp;
  std::vector<std::size_t> touches;

 protected:
  void Update() override {
    dsp.push_back(App::Current()->Audio().DspNow());
    touches.push_back(App::Current()->GetInput().Touches().size());
  }
};

TEST_F(AppDevicesTest, HeadlessAudioFollowsTheVirtualClockSampleForSample) {
  // With a fixed step the clock moves exactly 1/120 s a frame, which makes the exact sample count
  // below possible.
  auto app = Make({"--fixed-step", "1/120", "--frames", "240"});
  auto* probe = Object::Create("probe")->AddComponent<DspProbe>();
  app->Script().Tap(1, 100, 200, 0.5, 0.25);
  EXPECT_EQ(app->Run(), 0);
  ASSERT_EQ(probe->dsp.size(), 240u);
  for (std::size_t frame = 0; frame < probe->dsp.size(); ++frame)
    EXPECT_DOUBLE_EQ(probe->dsp[frame], static_cast<double>(frame) / 120.0) << frame;
  // The first frame is at time 0, so 240 frames span 239 steps. 400 samples a step times 120 steps
  // is 48000 a second.
  EXPECT_EQ(app->Audio().Mixer().SamplesRendered(), 239 * 400);
  // The finger is down from 0.5 s (frame 60) until it lifts at 0.75 s (frame 90).
  EXPECT_EQ(probe->touches[59], 0u);
  EXPECT_EQ(probe->touches[60], 1u);
  // Frame 91 is one past the lift, so this holds whether or not a finger still counts in the frame
  // it lifts.
  EXPECT_EQ(probe->touches[91], 0u);
}

// Sends one request from a routine and sleeps on it. The request is kept in a member so the test
// can read its result after the routine has ended.
class Downloader : public Behaviour {
 public:
  std::string url;
  std::shared_ptr<WebRequest> request;
  bool finished = false;

 protected:
  void Start() override { StartRoutine(Fetch()); }
  Routine Fetch() {
    request = App::Current()->Web().Send({.url = url, .timeoutSeconds = 5});
    // Gives control back to the frame loop; the flag below is set only after the wait is over.
    co_await WaitFor{request};
    finished = true;
  }
};

TEST_F(AppDevicesTest, RoutinesAwaitWebRequestsPolledByTheFrame) {
  std::ofstream(root / "content" / "feed.json") << R"({"songs":[]})";
  tiko::server::StandInServer server({(root / "content").string(), (root / "certs").string(), 0});
  server.Start();
  // The server is started first, because the app needs its CA file on the command line and the
  // component its address.
  auto app = Make({"--frames", "400", "--ca-file", server.CaFile()});
  auto* downloader = Object::Create("downloader")->AddComponent<Downloader>();
  // Start reads the url in the first frame, so it must be set before RunFrame is called.
  downloader->url = server.BaseAddress() + "/feed.json";
  while (!downloader->finished && app->FramesRun() < 400) app->RunFrame();
  // The loop above stops at 400 frames, so a stuck request ends here as a failure, not as a hang.
  // Finishing only means the wait ended; success is checked separately.
  ASSERT_TRUE(downloader->finished);
  EXPECT_TRUE(downloader->request->Succeeded()) << downloader->request->Error();
  EXPECT_EQ(downloader->request->Body(), R"({"songs":[]})");
}

}  // namespace
}  // namespace engine

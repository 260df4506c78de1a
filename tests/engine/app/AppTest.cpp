/*
 * Runs real App objects, mostly headless, and checks their frame loop, settings, screen, rendering
 * interval, stop signals and command line. A typical test starts an app through StartHeadless,
 * adds small recording components to the scene, drives frames with Run or RunFrame and then reads
 * what was recorded. Application, Screen, Time and Graphics are static and take no app, so tests
 * that need a second app destroy the first one beforehand. Components belong to the scene, and the
 * tests keep plain pointers to them only while the app lives.
 */
#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <fstream>

#include "base/Errors.h"
#include "engine/app/App.h"
#include "engine/app/HeadlessApp.h"
#include "engine/app/StopSignal.h"
#include "engine/app/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Notes the real time of each update, and pause and focus calls as words in one shared list, so
// that their order can be compared too.
class Watcher : public Behaviour {
 public:
  std::vector<std::string> events;
  std::vector<double> realTimes;

 protected:
  void Update() override { realTimes.push_back(Time::RealTime()); }
  void OnApplicationPause(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
  void OnApplicationFocus(bool focused) override { events.push_back(focused ? "focus" : "blur"); }
};

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root); }

  std::unique_ptr<App> Make(const std::vector<std::string>& extra = {}) {
    return StartHeadless({"EngineTests", "App", "App test"}, root, extra);
  }
  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  fs::path root{temp_.Path()};
};

TEST_F(AppTest, FixedStepRunIsTheSameEveryTime) {
  // Both runs use a new app, and the comparison is exact, without tolerance: with a fixed step no
  // measured time may leak into the clock.
  std::vector<double> runs[2];
  for (auto& times : runs) {
    auto app = Make({"--fixed-step", "1/120", "--frames", "240"});
    auto* watcher = Object::Create("watcher")->AddComponent<Watcher>();
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->FramesRun(), 240);
    // Copied out now, because the app and its components are gone at the end of this pass.
    times = watcher->realTimes;
  }
  ASSERT_EQ(runs[0].size(), 240u);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_DOUBLE_EQ(runs[0].front(), 0.0);
  // Frame 0 is at time 0, so the 240th frame is at 239 steps, about 1.992 s.
  EXPECT_DOUBLE_EQ(runs[0].back(), 239.0 / 120.0);
  // Both apps are destroyed by now; Time still holds the values of the last frame.
  EXPECT_FLOAT_EQ(Time::UnscaledDelta(), 1.0f / 120.0f);
  EXPECT_EQ(Time::FrameCount(), 240);
}

TEST_F(AppTest, HeadlessWithoutFrameLimitRunsAFewFrames) {
  auto app = Make();
  EXPECT_EQ(app->Run(), 0);
  // Without --frames a headless run would have nothing to end it, so it stops after three frames.
  EXPECT_EQ(app->FramesRun(), 3);
}

TEST_F(AppTest, PauseAndFocusReachComponents) {
  auto app = Make({"--fixed-step", "1/60"});
  auto* watcher = Object::Create("watcher")->AddComponent<Watcher>();
  app->SetPaused(true);
  // Repeating the current state sends nothing: five calls make four events.
  app->SetPaused(true);
  app->SetFocused(false);
  EXPECT_FALSE(app->HasFocus());
  EXPECT_FALSE(Application::IsFocused());
  app->SetFocused(true);
  app->SetPaused(false);
  EXPECT_EQ(watcher->events, (std::vector<std::string>{"pause", "blur", "focus", "resume"}));
}

TEST_F(AppTest, ScreenQueriesAndSafeArea) {
  auto app = Make({"--window", "300x500"});
  EXPECT_EQ(Screen::Width(), 300);
  EXPECT_EQ(Screen::Height(), 500);
  // Without --safe-area the whole screen counts as safe.
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 0, 300, 500}));
  EXPECT_EQ(Screen::Orientation(), ScreenOrientation::Portrait);
  EXPECT_EQ(static_cast<int>(ScreenOrientation::LandscapeLeft), 3);
  RefreshRate rate = Screen::CurrentRefreshRate();
  EXPECT_EQ(rate.numerator, 60u);
  EXPECT_EQ(rate.denominator, 1u);
  // Turning takes effect at once, with no frame in between, and swaps width and height.
  Screen::RequestOrientation(ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen::Orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen::Width(), 500);
  EXPECT_EQ(Screen::Height(), 300);
  // The Screen queries are static, so the first app goes before the second one starts.
  app.reset();
  auto notched = Make({"--window", "300x500", "--safe-area", "0,20,300,440"});
  EXPECT_EQ(Screen::SafeArea(), (Rect{0, 20, 300, 440}));
}

TEST_F(AppTest, ClipboardAndAddressesAreRecordedHeadless) {
  auto app = Make();
  Application::SetClipboardText("Hallo");
  EXPECT_EQ(Application::ClipboardText(), "Hallo");
  Application::OpenUrl("https://example.org/watch");
  // Headless, the address is only added to a list that the test can read.
  EXPECT_EQ(app->OpenedUrls(), std::vector<std::string>{"https://example.org/watch"});
}

TEST_F(AppTest, SettingsFileThenCommandLine) {
  // StartHeadless passes this same folder as --data-dir, so the file has to exist before the app
  // is made.
  fs::create_directories(root / "data");
  std::ofstream(root / "data" / "settings.json")
      << R"({"serverHost":"files.example","serverPort":9000,"versionName":"2.3.4","dataDir":"/elsewhere"})";
  auto app = Make({"--server-port", "9443", "--version-code", "17"});
  EXPECT_EQ(app->Settings().serverHost, "files.example");
  // The command line wins over the file's 9000, while the host, given only in the file, stays.
  EXPECT_EQ(app->Settings().serverPort, 9443);
  EXPECT_EQ(app->Settings().versionCode, 17);
  EXPECT_EQ(Application::VersionName(), "2.3.4");
  // The data folder is where the file was found, never a value inside it.
  EXPECT_EQ(Application::DataPath(), (root / "data").string());
  EXPECT_FALSE(Application::GraphicsDeviceName().empty());
  EXPECT_FALSE(Application::DeviceModel().empty());
}

TEST_F(AppTest, ApplicationSettings) {
  auto app = Make();
  Application::SetTargetFrameRate(120);
  Application::SetVsyncCount(0);
  Application::SetSleepTimeout(-1);
  EXPECT_EQ(Application::TargetFrameRate(), 120);
  EXPECT_EQ(Application::VsyncCount(), 0);
  EXPECT_EQ(app->SleepTimeout(), -1);
  app->RunFrame();
  EXPECT_GE(app->CpuFrameMs(), 0.0);
  Application::SetRenderFrameInterval(2);
  long long rendered = Application::RenderedFrameCount();
  // Four frames in a row hold two multiples of the interval 2, so two of them draw, though all
  // four count as run.
  for (int i = 0; i < 4; ++i) app->RunFrame();
  EXPECT_EQ(Application::RenderedFrameCount(), rendered + 2);
  EXPECT_EQ(app->FramesRun(), 5);
  EXPECT_GE(app->GpuFrameMs(), 0.0);
}

// Raises a signal in its n-th update, as `timeout` or Ctrl-C would while the frame runs.
class Signaller : public Behaviour {
 public:
  int signal = SIGTERM;
  int atUpdate = 10;
  int updates = 0;

 protected:
  void Update() override {
    // std::raise returns only after the handler has run, so the signal is recorded in the middle
    // of the tenth update and the frame then goes on to its end.
    if (++updates == atUpdate) std::raise(signal);
  }
};

// Forgets the test's own signal, however the test ends, so the test program runs on.
struct ForgetStop {
  ~ForgetStop() { StopSignal::Clear(); }
};

TEST_F(AppTest, AStopSignalEndsTheRunAfterItsFrameAndStopsFramesDrivenFromOutside) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // Declared before the app and so destroyed after it, at the end of each pass. Without it the
    // SIGINT pass would begin with SIGTERM still recorded.
    ForgetStop forget;
    // The largest 32-bit int as frame limit, so that only the signal can end the run.
    auto app = Make({"--fixed-step", "1/60", "--frames", "2147483647"});
    auto* signaller = Object::Create("signaller")->AddComponent<Signaller>();
    signaller->signal = signal;
    // Run treats the signal as a normal end and returns 0; a caller of RunFrame gets an exception
    // instead, as it has its own loop to leave.
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(StopSignal::Received(), signal);
    EXPECT_EQ(app->FramesRun(), 10) << "the frame it came in ended; no other began";
    EXPECT_TRUE(app->QuitRequested());
    try {
      app->RunFrame();
      ADD_FAILURE() << "a frame after the signal ran";
    } catch (const StopRequested& stop) {
      EXPECT_EQ(stop.Signal(), signal);
      // The usual shell convention: 143 for SIGTERM (15) and 130 for SIGINT (2).
      EXPECT_EQ(stop.ExitCode(), 128 + signal);
    }
    // The refused frame was neither counted nor did it update components.
    EXPECT_EQ(app->FramesRun(), 10);
    EXPECT_EQ(signaller->updates, 10);
  }
}

TEST_F(AppTest, AHostsRenderIntervalHoldsOverTheGamesRequestsAndItDrawsOnDemand) {
  auto app = Make({"--fixed-step", "1/60", "--frames", "100"});
  // The host's interval and the game's request are kept apart: the host's one applies while it is
  // set, and the request is remembered for later.
  app->SetRenderFrameInterval(1000);
  app->RunFrame();  // frame 0 of any interval draws
  const long long rendered = app->RenderedFrameCount();
  Application::SetRenderFrameInterval(1);
  EXPECT_EQ(app->RequestedRenderFrameInterval(), 1);
  EXPECT_EQ(app->RenderFrameInterval(), 1000);
  // Frames 1 to 4 are no multiples of 1000, so none of them draws.
  for (int i = 0; i < 4; ++i) app->RunFrame();
  EXPECT_EQ(app->RenderedFrameCount(), rendered) << "the game's request drew nothing";
  EXPECT_FALSE(app->RenderedLastFrame());

  auto* camera = Object::Create("camera")->AddComponent<Camera>();
  camera->backgroundColor = {0, 1, 0, 1};
  app->RunFrame();
  // The frame ran with the new camera, but the screen still holds the picture of frame 0.
  EXPECT_NE(Graphics::ReadScreenPixels()[100], (Color32{0, 255, 0, 255})) << "not drawn yet";
  // Draws outside the interval without running a frame, and counts as one rendered frame.
  app->DrawNow();
  EXPECT_EQ(Graphics::ReadScreenPixels()[100], (Color32{0, 255, 0, 255}));
  EXPECT_EQ(app->RenderedFrameCount(), rendered + 1);

  app->ReleaseRenderFrameInterval();
  EXPECT_EQ(app->RenderFrameInterval(), 1) << "the game's request applies once the host lets go";
  app->RunFrame();
  EXPECT_TRUE(app->RenderedLastFrame());
  // One from DrawNow and one from the frame just run.
  EXPECT_EQ(app->RenderedFrameCount(), rendered + 2);
}

// Sleeping needs all of these together: a window, real clocks, vsync off and a target above zero.
// Otherwise vsync paces the loop, or nothing has to.
TEST(AppPacingTest, OnlyAWindowedRunOnTheRealClocksWithoutVsyncSleeps) {
  struct Case {
    std::vector<std::string> arguments;
    int vsync;
    int targetFrameRate;
    bool sleeps;
  };
  for (const Case& c : {Case{{"--headless"}, 0, 60, false}, Case{{"--headless"}, 1, 60, false},
                        Case{{"--headless", "--fixed-step", "1/60"}, 0, 60, false}, Case{{}, 0, 60, true},
                        Case{{}, 1, 60, false}, Case{{}, 0, 0, false}, Case{{"--fixed-step", "1/60"}, 0, 60, false}}) {
    // The app is built but not started; the answer depends on the launch options and the two
    // settings alone.
    App app({"EngineTests", "Pacing", "Pacing test"}, LaunchOptions::Parse(c.arguments));
    app.SetVsyncCount(c.vsync);
    app.SetTargetFrameRate(c.targetFrameRate);
    EXPECT_EQ(app.SleepsToFrameRate(), c.sleeps) << c.arguments.size() << " " << c.vsync << " " << c.targetFrameRate;
  }
}

TEST_F(AppTest, MainTargetMultisamplingChangesAtRunTime) {
  auto app = Make({"--window", "64x64"});
  app->RunFrame();
  EXPECT_EQ(Graphics::ReadScreenPixels()[100], (Color32{0, 0, 0, 255})) << "no camera: black";
  auto* camera = Object::Create("camera")->AddComponent<Camera>();
  camera->backgroundColor = {0, 1, 0, 1};
  // Goes down to a single sample and up again, so the target is replaced in both directions. A
  // frame has to run after each change before the pixels are read.
  for (int samples : {2, 1, 4}) {
    Graphics::SetMainTargetSamples(samples);
    app->RunFrame();
    EXPECT_EQ(Graphics::MainTarget().Samples(), samples);
    EXPECT_EQ(Graphics::ReadScreenPixels()[100], (Color32{0, 255, 0, 255}));
  }
}

// The name goes into the failure trace, as the arguments alone would not say what is wrong with
// them.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> arguments;
};

TEST(LaunchOptionsTest, ReadsTheCommandLine) {
  auto options =
      LaunchOptions::Parse({"--headless", "--fixed-step", "1/120", "--frames", "5", "--screenshot", "a.png"});
  EXPECT_TRUE(options.headless);
  // A step may be a fraction or, as below, plain decimal seconds.
  EXPECT_DOUBLE_EQ(*options.fixedStep, 1.0 / 120.0);
  EXPECT_EQ(*options.frames, 5);
  EXPECT_EQ(options.screenshotPath, "a.png");
  EXPECT_DOUBLE_EQ(LaunchOptions::ParseStep("0.02"), 0.02);
}

TEST(LaunchOptionsTest, RefusesBadArguments) {
  const ArgumentCase cases[] = {
      {"unknown flag", {"--fast"}},
      {"missing value", {"--frames"}},
      {"zero frames", {"--frames", "0"}},
      {"text frames", {"--frames", "many"}},
      {"zero step", {"--fixed-step", "0"}},
      {"division by zero", {"--fixed-step", "1/0"}},
      {"negative step", {"--fixed-step", "-1/60"}},
      {"bad window", {"--window", "540"}},
      {"short safe area", {"--safe-area", "0,0,10"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing itself refuses these, before any app exists.
    EXPECT_THROW(LaunchOptions::Parse(c.arguments), tiko::ArgumentError);
  }
  // Flags a program declares for itself: the first list holds switches without a value, the second
  // flags that take the next argument as theirs.
  LaunchOptions::ExtraFlags extra{{"--lose-focus"}, {"--server-delay"}};
  auto declared = LaunchOptions::Parse({"--lose-focus", "--server-delay", "250", "--headless"}, extra);
  EXPECT_TRUE(declared.HasExtra("--lose-focus"));
  EXPECT_EQ(declared.Extra("--server-delay"), "250");
  // A built-in flag is not reported as an extra, even when given.
  EXPECT_FALSE(declared.HasExtra("--headless"));
  EXPECT_THROW(LaunchOptions::Parse({"--server-delay"}, extra), tiko::ArgumentError);
  AppSettings settings;
  // 70000 is above the highest TCP port, 65535. The check spans parsing and applying, so it holds
  // whichever of them throws.
  EXPECT_THROW(LaunchOptions::Parse({"--server-port", "70000"}).ApplyTo(settings), tiko::ArgumentError);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Shared by the Stepper component and the test's subscribers, so that all steps land in one list.
// It must point to a living vector whenever a frame runs with a Stepper in the scene.
std::vector<std::string>* order = nullptr;

// Writes a word at each point of the frame a component can see: Update, LateUpdate and the two
// resumptions of its routine.
class Stepper : public Behaviour {
 protected:
  void Start() override { StartRoutine(Steps()); }
  void Update() override { order->push_back("update"); }
  void LateUpdate() override { order->push_back("late"); }
  Routine Steps() {
    // The routine never finishes; each turn of the loop covers one frame.
    while (true) {
      co_await NextFrame{};
      order->push_back("routine");
      co_await EndOfFrame{};
      // The camera count is above zero only once cameras were drawn, which places this step after
      // rendering.
      order->push_back(Graphics::Statistics().cameras > 0 ? "end after render" : "end before render");
    }
  }
};

TEST_F(AppTest, FrameRunsInItsOrder) {
  std::vector<std::string> steps;
  order = &steps;
  auto app = Make({"--fixed-step", "1/60"});
  Object::Create("camera")->AddComponent<Camera>();
  Object::Create("stepper")->AddComponent<Stepper>();
  app->PlatformEvent.Subscribe([&](const SDL_Event&) {});
  app->LayoutStep.Subscribe([&] { steps.push_back("layout"); });
  app->OverlayRender.Subscribe(
      [&] { steps.push_back(Graphics::Statistics().cameras > 0 ? "overlay after cameras" : "overlay"); });
  app->RunFrame();  // Start begins the routine; it waits for the next frame
  // The first frame lacks the routine's step, so only the second, complete one is compared.
  steps.clear();
  app->RunFrame();
  // The routine resumes between Update and LateUpdate, and its end-of-frame part comes after the
  // overlay.
  EXPECT_EQ(steps, (std::vector<std::string>{"update", "routine", "late", "layout", "overlay after cameras",
                                             "end after render"}));
  // Steps is a local, so the pointer is cleared before it dies. No frame may run after this.
  order = nullptr;
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

class AppShellTest : public ::testing::Test {
 protected:
  // Must stay above root, which is initialised from its path.
  tiko::TempFolder temp_;
  std::filesystem::path root{temp_.Path()};
};

TEST_F(AppShellTest, SetWindowSizeResizesTheScreenAtOnce) {
  auto app = StartHeadless({"EngineTests", "App", "App test"}, root, {"--window", "300x500"});
  app->SetWindowSize(800, 450);
  EXPECT_EQ(Screen::Width(), 800);
  EXPECT_EQ(Screen::Height(), 450);
  app->RunFrame();
  EXPECT_EQ(Screen::Width(), 800);  // the frame's events do not undo it
  // Orientation follows the size: 800 is wider than 450, so the former portrait window is now
  // landscape.
  EXPECT_EQ(Screen::Orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_THROW(app->SetWindowSize(0, 450), tiko::ArgumentError);
}

TEST_F(AppShellTest, TheIdentityGivesTheVersionBelowFileAndCommandLine) {
  AppIdentity identity{"EngineTests", "App", "App test", "1.2.9", 129};
  auto plain = StartHeadless(identity, root, {});
  // No settings file exists in this folder, so the identity's own values show through.
  EXPECT_EQ(plain->VersionName(), "1.2.9");
  EXPECT_EQ(plain->VersionCode(), 129);
  plain.reset();
  auto given = StartHeadless(identity, root, {"--version-code", "130"});
  // The two fields are overridden separately: a new code leaves the name alone.
  EXPECT_EQ(given->VersionName(), "1.2.9");
  EXPECT_EQ(given->VersionCode(), 130);
}

TEST_F(AppShellTest, TimeZoneIsASetting) {
  auto system = StartHeadless({"EngineTests", "App", "App test"}, root, {});
  EXPECT_EQ(system->Settings().timeZone, "");
  system.reset();
  auto berlin = StartHeadless({"EngineTests", "App", "App test"}, root, {"--time-zone", "Europe/Berlin"});
  EXPECT_EQ(berlin->Settings().timeZone, "Europe/Berlin");
}

TEST_F(AppShellTest, AnInputScriptFileDrivesTheRun) {
  std::filesystem::path script = root / "script.json";
  // With steps of 0.05 s the key falls due in the second frame and the tap in the third, so four
  // frames leave room for the finger to lift.
  std::ofstream(script) << "[\n  {\"at\": 0.05, \"kind\": \"keyDown\", \"key\": \"Escape\"},\n"
                           "  {\"at\": 0.1, \"kind\": \"tap\", \"x\": 40, \"y\": 60, \"finger\": 3}\n]\n";
  auto app = StartHeadless({"EngineTests", "App", "App test"}, root,
                           {"--fixed-step", "1/20", "--input-script", script.string()});
  std::vector<InputKind> seen;
  for (int i = 0; i < 4; ++i) {
    app->RunFrame();
    // Collected after every frame, because the list covers one frame only.
    for (const InputEvent& event : app->GetInput().FrameEvents()) seen.push_back(event.kind);
  }
  // Two script entries give three events, since a tap is a touch down and a touch up.
  EXPECT_EQ(seen, (std::vector<InputKind>{InputKind::KeyDown, InputKind::TouchDown, InputKind::TouchUp}));
  EXPECT_TRUE(app->Script().Done());
}

}  // namespace
}  // namespace engine

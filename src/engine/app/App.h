#pragma once
// The app loop: an SDL2 window with a GLES 3.0 context (headless: SDL's offscreen driver), the
// settings and data folder, and one scene run in this frame order:
//   1. platform events (PlatformEvent subscribers, e.g. input and the UI event system);
//   2. Update of every enabled behaviour in creation order;  3. routines;
//   4. LateUpdate in registered order;  5. LayoutStep subscribers (UI layout, mesh rebuilds);
//   6. cameras by depth, then OverlayRender subscribers (overlay canvases);
//   7. end-of-frame routines, deferred destruction, present, frame pacing.

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Event.h"
#include "engine/app/AppSettings.h"
#include "engine/app/LaunchOptions.h"
#include "engine/audio/AudioOutput.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "engine/web/WebClient.h"

namespace engine {

// Who the app is: the per-user data folder is organisation/name; the window shows title. The
// version is the app's own; a settings file or the command line may still override it.
struct AppIdentity {
  std::string organisation;
  std::string name;
  std::string title;
  std::string versionName = "0.1.0";
  int versionCode = 1;
};

// Values as mobile platforms number them.
enum class ScreenOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5
};

struct RefreshRate {
  std::uint32_t numerator = 60;
  std::uint32_t denominator = 1;
  double Value() const { return denominator ? static_cast<double>(numerator) / denominator : 0.0; }
};

class App {
 public:
  App(AppIdentity identity, LaunchOptions options);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running app; null outside one.
  static App* Current();

  // Reads the settings, opens the window and the GL context; raises on failure.
  void Start();
  // Runs frames until Quit, a window close, a stop signal or the frame limit; returns the exit code.
  int Run();
  // One frame. Once a stop signal arrived (SIGTERM, SIGINT) a frame outside Run throws
  // StopRequested instead, so the loops of tests and benchmarks end there.
  void RunFrame();
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  long long FramesRun() const { return framesRun_; }

  Scene& GetScene() { return *scene_; }
  // Devices of the frame: the audio output (the null output when headless or when no device
  // opens; it renders exactly the frame's time), touches and keys, the scripted input of
  // headless runs, and the web client (polled every frame before the routines).
  AudioOutput& Audio() { return *audio_; }
  Input& GetInput() { return input_; }
  InputScript& Script() { return script_; }
  WebClient& Web() { return *web_; }
  // Waits until the given moment as the frame pacing does: the web transfers move on meanwhile.
  void IdleUntil(std::chrono::steady_clock::time_point until) { web_->PollUntil(until); }
  const AppSettings& Settings() const { return settings_; }
  const LaunchOptions& Options() const { return options_; }
  bool IsHeadless() const { return options_.headless; }
  SDL_Window* Window() const { return window_; }

  tiko::Event<const SDL_Event&> PlatformEvent;
  // Each scripted event right after Input has it, so scripted touches also press buttons.
  tiko::Event<const InputEvent&> ScriptedInput;
  tiko::Event<> LayoutStep;
  tiko::Event<> OverlayRender;

  // Pause and focus, as the platform reports them; also the test switches of headless runs.
  void SetPaused(bool paused);
  void SetFocused(bool focused);
  bool IsPaused() const { return paused_; }
  bool HasFocus() const { return focused_; }

  // Screen.
  int ScreenWidth() const;
  int ScreenHeight() const;
  Rect SafeArea() const;
  // Resizes the window (headless too) and the screen with it, at once.
  void SetWindowSize(int width, int height);
  ScreenOrientation Orientation() const;
  void RequestOrientation(ScreenOrientation orientation);
  RefreshRate DisplayRefreshRate() const;

  // Application settings.
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int rate) { targetFrameRate_ = rate; }
  // Render (and present) only every n-th frame; updates run every frame. The game asks through
  // Application::SetRenderFrameInterval. A host that drives the frames itself (a test, a
  // benchmark) sets its own here and keeps it: the game's later requests are noted but change
  // nothing until the host lets go, so a run that asks for every frame does not turn drawing back
  // on in a test that draws only what it takes pictures of.
  int RenderFrameInterval() const { return hostFrameInterval_ > 0 ? hostFrameInterval_ : renderFrameInterval_; }
  void SetRenderFrameInterval(int interval) { hostFrameInterval_ = interval < 1 ? 1 : interval; }
  void ReleaseRenderFrameInterval() { hostFrameInterval_ = 0; }
  int RequestedRenderFrameInterval() const { return renderFrameInterval_; }
  void RequestRenderFrameInterval(int interval) { renderFrameInterval_ = interval < 1 ? 1 : interval; }
  // Frames actually rendered so far, and whether the last frame run was one of them.
  long long RenderedFrameCount() const { return renderedFrames_; }
  bool RenderedLastFrame() const { return renderedLast_; }
  // Draws the scene as it stands (layout, cameras, overlays, present) without running a frame,
  // for a host that skips drawing and wants a picture of this moment.
  void DrawNow();
  int VsyncCount() const { return vsyncCount_; }
  void SetVsyncCount(int count);
  // Whether a frame ends by sleeping until the target frame rate's next tick: only a windowed
  // run on the real clocks without vsync does (headless and fixed-step runs go as fast as they can).
  bool SleepsToFrameRate() const;
  // −1: the screen never sleeps; otherwise the system's own setting.
  int SleepTimeout() const { return sleepTimeout_; }
  void SetSleepTimeout(int timeout);

  std::string ClipboardText() const;
  void SetClipboardText(const std::string& text);
  // Opens an http(s) address in the system browser; headless runs only record it.
  void OpenUrl(const std::string& url);
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

  std::string VersionName() const { return settings_.versionName; }
  int VersionCode() const { return settings_.versionCode; }
  std::string DeviceModel() const;
  std::string GraphicsDeviceName() const { return gpuName_; }
  const std::string& DataPath() const { return settings_.dataDir; }

  // Main-thread milliseconds of the last frame (up to present) and GPU milliseconds when the GPU
  // offers timer queries (else 0).
  double CpuFrameMs() const { return cpuFrameMs_; }
  double GpuFrameMs() const { return gpuFrameMs_; }

 private:
  void LoadSettings();
  void OpenDevices();
  void AdvanceNullAudio();
  void PollEvents();
  void UpdateScreenSize();
  void Pace();
  void Draw();
  void BeginGpuTimer();
  void EndGpuTimer();

  AppIdentity identity_;
  LaunchOptions options_;
  AppSettings settings_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<AudioOutput> audio_;
  Input input_;
  InputScript script_;
  std::unique_ptr<WebClient> web_;
  double audioClock_ = 0;
  App* previous_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool sdlStarted_ = false;
  bool quitRequested_ = false;
  bool running_ = false;  // inside Run
  long long framesRun_ = 0;
  bool paused_ = false;
  bool focused_ = true;
  ScreenOrientation requestedOrientation_ = ScreenOrientation::AutoRotation;
  int targetFrameRate_ = 60;
  int renderFrameInterval_ = 1;
  int hostFrameInterval_ = 0;  // 0: the host holds none
  bool renderedLast_ = false;
  long long renderedFrames_ = 0;
  int vsyncCount_ = 1;
  int sleepTimeout_ = -2;
  std::string clipboard_;
  std::vector<std::string> openedUrls_;
  std::string gpuName_;
  double cpuFrameMs_ = 0;
  double gpuFrameMs_ = 0;
  std::chrono::steady_clock::time_point nextFrameAt_{};
  struct GpuTimer;
  std::unique_ptr<GpuTimer> gpuTimer_;
};

// Static views of the running app, for code that has no App at hand.
class Screen {
 public:
  static int Width();
  static int Height();
  static Rect SafeArea();
  static ScreenOrientation Orientation();
  static void RequestOrientation(ScreenOrientation orientation);
  static RefreshRate CurrentRefreshRate();
};

class Application {
 public:
  static int TargetFrameRate();
  static void SetTargetFrameRate(int rate);
  static int VsyncCount();
  // The game's request; a host that holds its own interval keeps it.
  static void SetRenderFrameInterval(int interval);
  static long long RenderedFrameCount();
  static void SetVsyncCount(int count);
  static void SetSleepTimeout(int timeout);
  static bool IsFocused();
  static bool IsHeadless();
  static std::string VersionName();
  static std::string DeviceModel();
  static std::string GraphicsDeviceName();
  static std::string DataPath();
  static std::string ClipboardText();
  static void SetClipboardText(const std::string& text);
  static void OpenUrl(const std::string& url);
  static void Quit();
};

}  // namespace engine

/*
 * Owns the window, the GL context, the scene and the devices, and drives them frame by frame.
 * Start loads the settings and opens everything; Run then repeats RunFrame until a quit, a stop
 * signal or the frame limit. Each frame takes in time and input first, updates the scene, draws
 * into the main target, and finally presents, swaps and waits if it has to. A caller may also
 * drive RunFrame itself after Start. Screen and Application at the end are static views that
 * forward to the current app.
 */
#include "engine/app/App.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/Errors.h"
#include "base/Json.h"
#include "base/Log.h"
#include "engine/app/StopSignal.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/GlContext.h"
#include "engine/render/Graphics.h"

namespace engine {
namespace {

// Returned by reference so that the constructor and destructor can replace the pointer.
App*& CurrentApp() {
  static App* app = nullptr;
  return app;
}

// Keeps a failing listener from ending the frame: a std::exception is logged with the step's name
// and the frame goes on. Anything else still propagates.
template <class F>
void RaiseGuarded(const char* step, F&& raise) {
  try {
    raise();
  } catch (const std::exception& error) {
    tiko::LogFailure(std::string("Frame step ") + step + " failed", error);
  }
}

// Compares the prefix exactly, so a scheme in capitals does not count.
bool IsWebAddress(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }

}  // namespace

// Timer queries of GL_EXT_disjoint_timer_query, read a few frames later so the CPU never waits.
struct App::GpuTimer {
  using Gen = void (*)(GLsizei, GLuint*);
  using Begin = void (*)(GLenum, GLuint);
  using End = void (*)(GLenum);
  using GetU = void (*)(GLuint, GLenum, GLuint*);
  using GetU64 = void (*)(GLuint, GLenum, std::uint64_t*);
  static constexpr GLenum kTimeElapsed = 0x88BF;
  static constexpr GLenum kResult = 0x8866;
  static constexpr GLenum kResultAvailable = 0x8867;
  static constexpr GLenum kDisjoint = 0x8FBB;
  Gen gen = nullptr;
  Begin begin = nullptr;
  End end = nullptr;
  GetU getAvailable = nullptr;
  GetU64 getResult = nullptr;
  // Four queries used in turn. pending marks those that have ended but whose result has not been
  // read.
  GLuint queries[4] = {};
  bool pending[4] = {};
  int index = 0;
};

// Registers itself before it builds the scene, so code that runs while the scene is built already
// finds the current app. The one before it is remembered and comes back in the destructor.
App::App(AppIdentity identity, LaunchOptions options)
    : identity_(std::move(identity)), options_(std::move(options)), previous_(CurrentApp()) {
  CurrentApp() = this;
  Time::Reset(options_.fixedStep);
  scene_ = std::make_unique<Scene>();
}

App::~App() {
  // Objects go first, while the context still exists.
  scene_.reset();
  Graphics::Shutdown();
  Resources::ClearCache();
  if (context_) {
    // The generation ends before the context goes, so that handles kept elsewhere are not taken
    // for objects of a later context.
    GlContext::EndGeneration();
    SDL_GL_DeleteContext(context_);
  }
  // Every step tests its own flag or pointer, so this also cleans up after a Start that threw
  // halfway.
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (CurrentApp() == this) CurrentApp() = previous_;
}

App* App::Current() { return CurrentApp(); }

// Later sources win: identity first, then the settings file, then the launch options. The data
// folder has to be known before the file can be read, so it comes from the override, SDL's
// preference path or the temporary folder, in that order.
void App::LoadSettings() {
  std::string dataDir;
  if (auto given = options_.Override("dataDir")) {
    dataDir = *given;
  } else if (char* pref = SDL_GetPrefPath(identity_.organisation.c_str(), identity_.name.c_str())) {
    dataDir = pref;
    SDL_free(pref);
  } else {
    dataDir = (std::filesystem::temp_directory_path() / identity_.name).string();
  }
  settings_.versionName = identity_.versionName;
  settings_.versionCode = identity_.versionCode;
  std::error_code error;
  // Failure is not reported here: without the folder there is simply no settings file to read.
  std::filesystem::create_directories(dataDir, error);
  std::filesystem::path file = std::filesystem::path(dataDir) / "settings.json";
  if (std::filesystem::is_regular_file(file, error)) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    try {
      tiko::JsonReadInto(text.str(), settings_);
    } catch (const std::exception& failure) {
      tiko::LogFailure("Settings file \"" + file.string() + "\" ignored", failure);
    }
  }
  options_.ApplyTo(settings_);
  settings_.dataDir = dataDir;  // the folder the file was found in, never a value from the file
  if (!settings_.assetsDir.empty())
    Resources::SetRoot(settings_.assetsDir);
  else if (auto beside = Resources::FolderBesideProgram())
    Resources::SetRoot(*beside);
  // Stores the root really in use, which may be the folder beside the program or the one set
  // earlier.
  settings_.assetsDir = Resources::Root().string();
}

void App::Start() {
  // Installed before the slow part of starting, so a stop request during it is noticed at the
  // first frame.
  StopSignal::Install();
  LoadSettings();
  // SDL picks its video driver while the subsystem starts, so the hint has to come first.
  if (options_.headless) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw tiko::UnsupportedOperation(std::string("SDL could not start: ") + SDL_GetError());
  sdlStarted_ = true;
  // Context attributes apply to windows and contexts created afterwards and must be set before
  // both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  // Frames are drawn into the main target, which has its own depth buffer; the window only
  // receives the finished picture, so a depth buffer of its own would be a screen's worth unused.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
  window_ =
      SDL_CreateWindow(identity_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.windowWidth,
                       options_.windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) throw tiko::UnsupportedOperation(std::string("No window: ") + SDL_GetError());
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) throw tiko::UnsupportedOperation(std::string("No GLES 3.0 context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(window_, context_);
  // Opens a new generation before any GL object is made; shaders store its number beside their
  // program.
  GlContext::BeginGeneration();
  if (const GLubyte* renderer = glGetString(GL_RENDERER)) gpuName_ = reinterpret_cast<const char*>(renderer);
  // A count set before Start was only stored, since the swap interval needs a context. This
  // applies it.
  SetVsyncCount(vsyncCount_);
  UpdateScreenSize();
  OpenDevices();
  if (!options_.inputScriptPath.empty()) script_.AddFile(options_.inputScriptPath);
  if (!Resources::Exists("Engine/Blit"))
    tiko::LogWarning("The engine's shaders are missing in \"" + Resources::Root().string() + "\": nothing will show.");

  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (extensions && std::strstr(extensions, "GL_EXT_disjoint_timer_query")) {
    auto timer = std::make_unique<GpuTimer>();
    timer->gen = reinterpret_cast<GpuTimer::Gen>(SDL_GL_GetProcAddress("glGenQueriesEXT"));
    timer->begin = reinterpret_cast<GpuTimer::Begin>(SDL_GL_GetProcAddress("glBeginQueryEXT"));
    timer->end = reinterpret_cast<GpuTimer::End>(SDL_GL_GetProcAddress("glEndQueryEXT"));
    timer->getAvailable = reinterpret_cast<GpuTimer::GetU>(SDL_GL_GetProcAddress("glGetQueryObjectuivEXT"));
    timer->getResult = reinterpret_cast<GpuTimer::GetU64>(SDL_GL_GetProcAddress("glGetQueryObjectui64vEXT"));
    // The timer is used only if all five functions were found; otherwise gpuTimer_ stays null and
    // the timing calls do nothing.
    if (timer->gen && timer->begin && timer->end && timer->getAvailable && timer->getResult) {
      timer->gen(4, timer->queries);
      gpuTimer_ = std::move(timer);
    }
  }
}

// Headless runs, and machines where the audio device does not open, get the null output, so audio_
// is set either way. Needs the settings, so it runs after LoadSettings.
void App::OpenDevices() {
  if (!options_.headless) {
    auto device = std::make_unique<SdlAudioOutput>();
    if (device->IsOpen()) audio_ = std::move(device);
  }
  if (!audio_) audio_ = std::make_unique<NullAudioOutput>();
  web_ = std::make_unique<WebClient>(settings_.trustedCaFile);
}

// Without a device nothing pulls samples, so the frame pushes its own time through the mixer:
// with the fixed step every frame renders exactly step × rate samples.
void App::AdvanceNullAudio() {
  auto* null = dynamic_cast<NullAudioOutput*>(audio_.get());
  double now = Time::UnscaledTimeDouble();
  if (null && now > audioClock_) null->AdvanceTo(now);
  // The clock only moves forward, and it does so with a real device as well.
  audioClock_ = std::max(audioClock_, now);
}

// Asks for pixels, which can outnumber window units on a high-density display, and falls back to
// the window size if SDL reports none.
void App::UpdateScreenSize() {
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  if (width <= 0 || height <= 0) SDL_GetWindowSize(window_, &width, &height);
  Graphics::SetScreenSize(width, height);
}

int App::Run() {
  if (!window_) Start();
  // The given frame count, else 3 when headless, else 0 for no limit. An explicit 0 also runs
  // without end.
  long long limit = options_.frames.value_or(options_.headless ? 3 : 0);
  // Tells RunFrame that this loop handles a stop signal, so it returns there instead of throwing.
  running_ = true;
  while (!quitRequested_) {
    if (StopSignal::Received() != 0) {  // SIGTERM or SIGINT: a quit
      quitRequested_ = true;
      break;
    }
    RunFrame();
    if (limit > 0 && framesRun_ >= limit) break;
  }
  running_ = false;
  return 0;
}

// Handles every waiting event. The app reacts before the input does, so a touch after a resize is
// already scaled with the new size.
void App::PollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quitRequested_ = true;
        break;
      case SDL_APP_WILLENTERBACKGROUND:
        SetPaused(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(false);
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESIZED:
            UpdateScreenSize();
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            SetPaused(true);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            SetPaused(false);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetFocused(true);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            SetFocused(false);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
    input_.HandleSdlEvent(event, Time::RealTime(), ScreenWidth(), ScreenHeight());
    if (auto* device = dynamic_cast<SdlAudioOutput*>(audio_.get())) device->HandleEvent(event);
    RaiseGuarded("platform event", [&] { PlatformEvent.Raise(event); });
  }
}

// Runs one frame in a fixed order, and later steps rely on earlier ones. Time advances first, so
// all steps share the same frame time, and input is complete before the scene updates.
void App::RunFrame() {
  if (int signal = StopSignal::Received(); signal != 0) {
    quitRequested_ = true;
    // Run ends by itself; a caller driving frames learns of it here, before the frame changes anything.
    if (running_) return;
    throw StopRequested(signal);
  }
  auto cpuStart = std::chrono::steady_clock::now();
  Time::BeginFrame();
  Graphics::ResetStatistics();
  audio_->Mixer().Poll();
  AdvanceNullAudio();
  input_.BeginFrame();
  PollEvents();
  // Takes every scripted event that is due by now, after the real ones, so several can fall into
  // one frame.
  while (auto event = script_.Next(Time::RealTime())) {
    input_.Apply(*event);
    RaiseGuarded("scripted input", [&] { ScriptedInput.Raise(*event); });
  }
  scene_->RunUpdate();
  // What arrives from the web is delivered after Update but before the routines, which can
  // therefore use it in the same frame.
  web_->Poll();
  scene_->RunRoutines();
  scene_->RunLateUpdate();
  RaiseGuarded("layout", [&] { LayoutStep.Raise(); });
  // Only drawing is thinned out; updates run every frame. With an interval of 3, frames 0, 3 and 6
  // are drawn.
  bool render = framesRun_ % RenderFrameInterval() == 0;
  if (render) {
    BeginGpuTimer();
    Draw();
  }
  scene_->RunEndOfFrameRoutines();
  // Destroyed objects are removed only after the last routines of the frame, so no earlier step
  // loses an object while it runs.
  scene_->DestroyPending();
  if (render) {
    Graphics::Present();
    EndGpuTimer();
    ++renderedFrames_;
  }
  renderedLast_ = render;
  ++framesRun_;
  long long limit = options_.frames.value_or(options_.headless ? 3 : 0);
  // The same limit as in Run, tested after counting this frame, so that the last frame can still
  // take its screenshot. If that frame was not drawn, the picture is the one left in the main
  // target.
  bool last = quitRequested_ || (limit > 0 && framesRun_ >= limit);
  if (last && !options_.screenshotPath.empty()) {
    try {
      Graphics::SaveScreenshot(options_.screenshotPath);
    } catch (const std::exception& error) {
      tiko::LogFailure("Screenshot failed", error);
    }
  }
  // Measured before the swap and the wait, both of which can block and would hide the real cost of
  // the frame.
  cpuFrameMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cpuStart).count();
  if (render) SDL_GL_SwapWindow(window_);
  Pace();
}

void App::Draw() {
  Graphics::RenderCameras(*scene_);
  RaiseGuarded("overlay", [&] { OverlayRender.Raise(); });
}

// Draws and shows a picture outside the normal frame, without updating the scene or advancing
// time. It counts as a rendered frame but not as a frame run.
void App::DrawNow() {
  // What the frame destroyed after its drawing is gone from the layout only once it runs again.
  RaiseGuarded("layout", [&] { LayoutStep.Raise(); });
  Draw();
  Graphics::Present();
  ++renderedFrames_;
  if (window_ != nullptr) SDL_GL_SwapWindow(window_);
}

void App::BeginGpuTimer() {
  if (!gpuTimer_) return;
  GpuTimer& t = *gpuTimer_;
  t.begin(GpuTimer::kTimeElapsed, t.queries[t.index]);
}

// Ends this frame's query, moves on and reads the next slot, the oldest. After query 3 ends, the
// index returns to 0 and query 0 is read. If that result is not ready it is given up, because the
// next BeginGpuTimer starts the same query again.
void App::EndGpuTimer() {
  if (!gpuTimer_) return;
  GpuTimer& t = *gpuTimer_;
  t.end(GpuTimer::kTimeElapsed);
  t.pending[t.index] = true;
  t.index = (t.index + 1) % 4;
  // The oldest query has had three frames to finish.
  if (t.pending[t.index]) {
    GLuint available = 0;
    t.getAvailable(t.queries[t.index], GpuTimer::kResultAvailable, &available);
    GLint disjoint = 0;
    // Reading the flag also resets it. If it was set, the GPU's clock was disturbed, so the result
    // is fetched but not used.
    glGetIntegerv(GpuTimer::kDisjoint, &disjoint);
    if (available) {
      std::uint64_t nanoseconds = 0;
      t.getResult(t.queries[t.index], GpuTimer::kResult, &nanoseconds);
      // Nanoseconds to milliseconds: 8,000,000 becomes 8.
      if (!disjoint) gpuFrameMs_ = static_cast<double>(nanoseconds) / 1e6;
      t.pending[t.index] = false;
    }
  }
}

bool App::SleepsToFrameRate() const {
  // A fixed step's clocks do not depend on the wall clock; headless nothing is shown; with vsync
  // the swap paces the frame.
  return !options_.fixedStep && !options_.headless && vsyncCount_ == 0 && targetFrameRate_ > 0;
}

// Waits for a schedule of evenly spaced times rather than a fixed pause, so a slightly late frame
// is made up by shorter waits afterwards.
void App::Pace() {
  if (!SleepsToFrameRate()) return;
  auto now = std::chrono::steady_clock::now();
  auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / targetFrameRate_));
  // Starts the schedule at the first call and restarts it after a long stall, so the app does not
  // rush through the missed frames. At 50 frames per second the interval is 20 ms: 30 ms late is
  // caught up, 100 ms late exceeds 80 and starts again from now.
  if (nextFrameAt_.time_since_epoch().count() == 0 || now - nextFrameAt_ > interval * 4) nextFrameAt_ = now;
  nextFrameAt_ += interval;
  if (nextFrameAt_ > now) IdleUntil(nextFrameAt_);
}

void App::SetPaused(bool paused) {
  // Minimising and going to the background can both report a pause; the scene hears only real
  // changes.
  if (paused_ == paused) return;
  paused_ = paused;
  scene_->BroadcastPause(paused);
}

void App::SetFocused(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  scene_->BroadcastFocus(focused);
}

int App::ScreenWidth() const { return Graphics::ScreenWidth(); }
int App::ScreenHeight() const { return Graphics::ScreenHeight(); }

Rect App::SafeArea() const {
  if (options_.safeArea) return *options_.safeArea;
  return {0, 0, static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight())};
}

void App::SetWindowSize(int width, int height) {
  if (width < 1 || height < 1) throw tiko::ArgumentError("A window needs a positive size.");
  if (!window_) throw tiko::InvalidOperation("The app has no window yet.");
  SDL_SetWindowSize(window_, width, height);
  // Updates the screen size at once, so callers need not wait for the resize event.
  UpdateScreenSize();
}

// A requested orientation wins over the window's shape. Under AutoRotation the shape decides, and
// a square counts as portrait.
ScreenOrientation App::Orientation() const {
  if (requestedOrientation_ != ScreenOrientation::AutoRotation) return requestedOrientation_;
  return ScreenWidth() > ScreenHeight() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}

void App::RequestOrientation(ScreenOrientation orientation) {
  requestedOrientation_ = orientation;
  if (!window_ || orientation == ScreenOrientation::AutoRotation) return;
  bool wantLandscape =
      orientation == ScreenOrientation::LandscapeLeft || orientation == ScreenOrientation::LandscapeRight;
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  // A desktop window turns by swapping its sides.
  if ((width > height) != wantLandscape && width != height) {
    // Going to landscape turns 540 by 960 into 960 by 540. A square window has nothing to swap and
    // is left alone.
    SDL_SetWindowSize(window_, height, width);
    UpdateScreenSize();
  }
}

// The empty value means unknown; SDL itself reports 0 for a rate it does not know.
RefreshRate App::DisplayRefreshRate() const {
  if (options_.headless || !window_) return {};
  SDL_DisplayMode mode;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return {};
  return {static_cast<std::uint32_t>(mode.refresh_rate), 1};
}

void App::SetVsyncCount(int count) {
  // The requested count is kept, but any positive count swaps with interval 1. A count above 0
  // also turns off the sleeping in Pace.
  vsyncCount_ = count < 0 ? 0 : count;
  if (context_ && !options_.headless) SDL_GL_SetSwapInterval(vsyncCount_ > 0 ? 1 : 0);
}

void App::SetSleepTimeout(int timeout) {
  sleepTimeout_ = timeout;
  if (options_.headless) return;
  // A timeout of -1 keeps the screen awake; any other value gives control back to the system.
  if (timeout == -1)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

std::string App::ClipboardText() const {
  if (options_.headless) return clipboard_;
  char* text = SDL_GetClipboardText();
  std::string result = text ? text : "";
  // SDL allocates the text for the caller, so it is copied first and then freed.
  SDL_free(text);
  return result;
}

void App::SetClipboardText(const std::string& text) {
  // Stored in every mode, but ClipboardText reads it back only when headless; otherwise the
  // system's clipboard decides.
  clipboard_ = text;
  if (!options_.headless) SDL_SetClipboardText(text.c_str());
}

void App::OpenUrl(const std::string& url) {
  // Every request is recorded, including those that are refused below or not opened because the
  // run is headless.
  openedUrls_.push_back(url);
  if (options_.headless) return;
  if (!IsWebAddress(url)) {
    tiko::LogWarning("Only web addresses are opened: " + url);
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0)
    tiko::LogWarning(std::string("The address could not be opened: ") + SDL_GetError());
}

std::string App::DeviceModel() const { return std::string("Desktop ") + SDL_GetPlatform(); }

// Static views.

namespace {
// Gives most Application calls a clear error instead of a null pointer. The Screen getters do
// without it and fall back to the size kept by Graphics, which exists even without an app.
App& RequireApp() {
  App* app = App::Current();
  if (!app) throw tiko::InvalidOperation("No app is running.");
  return *app;
}
}  // namespace

int Screen::Width() { return Graphics::ScreenWidth(); }
int Screen::Height() { return Graphics::ScreenHeight(); }
Rect Screen::SafeArea() {
  if (App* app = App::Current()) return app->SafeArea();
  return {0, 0, static_cast<float>(Width()), static_cast<float>(Height())};
}
ScreenOrientation Screen::Orientation() {
  if (App* app = App::Current()) return app->Orientation();
  return Width() > Height() ? ScreenOrientation::LandscapeLeft : ScreenOrientation::Portrait;
}
void Screen::RequestOrientation(ScreenOrientation orientation) { RequireApp().RequestOrientation(orientation); }
RefreshRate Screen::CurrentRefreshRate() {
  if (App* app = App::Current()) return app->DisplayRefreshRate();
  return {};
}

int Application::TargetFrameRate() { return RequireApp().TargetFrameRate(); }
void Application::SetTargetFrameRate(int rate) { RequireApp().SetTargetFrameRate(rate); }
int Application::VsyncCount() { return RequireApp().VsyncCount(); }
void Application::SetVsyncCount(int count) { RequireApp().SetVsyncCount(count); }
void Application::SetRenderFrameInterval(int interval) { RequireApp().RequestRenderFrameInterval(interval); }
long long Application::RenderedFrameCount() { return RequireApp().RenderedFrameCount(); }
void Application::SetSleepTimeout(int timeout) { RequireApp().SetSleepTimeout(timeout); }
// Without an app this answers true and IsHeadless answers false, so both can be asked at any time.
bool Application::IsFocused() { return App::Current() ? App::Current()->HasFocus() : true; }
bool Application::IsHeadless() { return App::Current() && App::Current()->IsHeadless(); }
std::string Application::VersionName() { return RequireApp().VersionName(); }
std::string Application::DeviceModel() { return RequireApp().DeviceModel(); }
std::string Application::GraphicsDeviceName() { return RequireApp().GraphicsDeviceName(); }
std::string Application::DataPath() { return RequireApp().DataPath(); }
std::string Application::ClipboardText() { return RequireApp().ClipboardText(); }
void Application::SetClipboardText(const std::string& text) { RequireApp().SetClipboardText(text); }
void Application::OpenUrl(const std::string& url) { RequireApp().OpenUrl(url); }
void Application::Quit() { RequireApp().Quit(); }

}  // namespace engine

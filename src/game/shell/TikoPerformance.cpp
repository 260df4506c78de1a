/*
 * Samples one run frame by frame: Begin zeroes the counters, each recording tick can add one
 * interval, and End turns the sums into a report. A tick is measured against the values the
 * previous tick left behind, so ticks must come once per frame and in time order. The same tick
 * drives the display: ChooseTarget picks a rate, and Resize pushes it and the camera settings out
 * when the remembered size no longer matches the screen. A remembered width of 0 is the internal
 * signal to apply everything again.
 */
#include "game/shell/TikoPerformance.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "core/time/FramePolicy.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "game/platform/TikoDisplay.h"

namespace tiko {

void TikoPerformance::Configure(engine::Camera* camera, engine::Canvas* canvas, int quality, bool limitTo60) {
  (void)canvas;  // accepted; pacing needs only the scene camera
  sceneCamera = camera;
  limitTo60_ = limitTo60;
  quality_ = std::clamp(quality, 0, 2);
  ChooseTarget(true);
  Resize();
}

void TikoPerformance::SetFrameLimit(bool limit) {
  limitTo60_ = limit;
  ChooseTarget(true);
  // ChooseTarget resizes only if the target changed; the zero width gets Resize past its size
  // check in either case.
  width = 0;
  Resize();
}

void TikoPerformance::SetQuality(int quality) {
  // Resize compares only the screen size, so without this reset a new quality would not reach the
  // sample count here.
  width = 0;
  quality_ = std::clamp(quality, 0, 2);
  Resize();
}

void TikoPerformance::ChooseTarget(bool forced) {
  int cap = limitTo60_ ? 60 : 120;
  supportedRefresh_ = TikoDisplay::SupportedRate(cap);
  std::int32_t chosen = FramePolicy::Target(supportedRefresh_, cap);
  std::int32_t old = target_;
  target_ = chosen;
  // forced resends the request for an unchanged target; the periodic call from TickAt passes false
  // and requests only on a change.
  if (chosen != old || forced) TikoDisplay::Request(chosen);
  if (chosen != old) {
    width = 0;
    Resize();
  }
}

void TikoPerformance::Resize() {
  if (sceneCamera == nullptr) return;
  int w = engine::Screen::Width(), h = engine::Screen::Height();
  if (w == width && h == height) return;
  width = w;
  height = h;
  TikoDisplay::Request(target_);
  sceneCamera->targetTexture = nullptr;
  sceneCamera->allowDynamicResolution = false;
  sceneCamera->SetAspect(static_cast<float>(w) / static_cast<float>(std::max(h, 1)));
  engine::Graphics::SetMainTargetSamples(quality_ == 2 ? 2 : 0);
}

void TikoPerformance::Begin(const std::string& id) {
  song = id;
  count = slow25 = slow34 = stalls = backward = renderRepeats = timingCount = 0;
  total = rawError = visualError = cpuSum = gpuSum = 0;
  wasRecording = false;
  ChooseTarget(true);
}

void TikoPerformance::Tick(bool record, double audio, double visual) {
  TickAt(engine::Time::RealTime(), record, audio, visual);
}

void TikoPerformance::TickAt(double now, bool record, double audio, double visual) {
  if (now >= nextRefresh) {
    nextRefresh = now + 5;
    ChooseTarget(false);
  }
  ++windowCount;
  if (now - windowStart >= 0.5) {
    // Divides by the real window length, not by 0.5: 31 ticks over 0.52 s give about 59.6.
    fps_ = windowCount / (now - windowStart);
    windowCount = 0;
    windowStart = now;
  }
  // Must run before the assignments below, because Record takes its steps from the previous tick's
  // values.
  if (record) Record(now, audio, visual);
  lastRendered = engine::Application::RenderedFrameCount();
  wasRecording = record;
  lastReal = now;
  lastAudio = audio;
  lastVisual = visual;
}

void TikoPerformance::Record(double now, double audio, double visual) {
  double dt = now - lastReal;
  // The first recording tick after Begin or a pause only sets the baseline. Gaps of 1 s or more
  // are dropped, and at kCapacity (1000 s at 60 frames per second) all sums stop together, so the
  // averages still match count.
  if (!wasRecording || !(dt > 0 && dt < 1) || count >= kCapacity) return;
  double ms = dt * 1000;
  intervals[static_cast<std::size_t>(count++)] = ms;
  total += dt;
  if (ms > 25) ++slow25;
  if (ms > 34) ++slow34;
  double audioStep = audio - lastAudio, visualStep = visual - lastVisual;
  // Absolute differences keep leads and lags from cancelling: a 20 ms audio step in a 16 ms frame
  // adds 4.
  rawError += std::abs(audioStep - dt) * 1000;
  visualError += std::abs(visualStep - dt) * 1000;
  if (audioStep < 0.000001) ++stalls;
  if (visualStep < -0.000001) ++backward;
  if (engine::Application::RenderedFrameCount() == lastRendered) ++renderRepeats;
  // Frames without a CPU time are left out, so these averages divide by timingCount instead of
  // count.
  if (engine::App* app = engine::App::Current(); app != nullptr && app->CpuFrameMs() > 0) {
    cpuSum += app->CpuFrameMs();
    gpuSum += app->GpuFrameMs();
    ++timingCount;
  }
}

TikoPerformance::FrameReport TikoPerformance::MakeReport() {
  auto n = static_cast<std::size_t>(count);
  // Sorting a copy keeps intervals in recording order, so a report can be made in the middle of a
  // run.
  std::copy_n(intervals.begin(), n, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  // Picks an existing sample without interpolating: for n = 200 and q = 0.95, trunc(199 × 0.95) is
  // index 189.
  auto percentile = [&](double q) {
    return n == 0 ? 0.0 : sorted[static_cast<std::size_t>(std::trunc(static_cast<double>(n - 1) * q))];
  };
  FrameReport report;
  if (engine::App* app = engine::App::Current()) {
    report.version = app->VersionName();
    report.device = app->DeviceModel();
    report.gpu = app->GraphicsDeviceName();
  }
  report.song = song;
  report.samples = count;
  report.target = target_;
  report.screenWidth = report.renderWidth = engine::Screen::Width();
  report.screenHeight = report.renderHeight = engine::Screen::Height();
  report.quality = quality_;
  report.over25ms = slow25;
  report.over34ms = slow34;
  report.stalledAudioSamples = stalls;
  report.backwardVisualSteps = backward;
  report.repeatedRenderFrames = renderRepeats;
  report.refresh = engine::Screen::CurrentRefreshRate().Value();
  report.seconds = total;
  report.fps = total > 0 ? count / total : 0;
  report.p95ms = percentile(0.95);
  report.p99ms = percentile(0.99);
  report.maxMs = n == 0 ? 0 : sorted[n - 1];
  report.rawStepErrorMs = count >= 1 ? rawError / count : 0;
  report.visualStepErrorMs = count >= 1 ? visualError / count : 0;
  report.supportedRefresh = supportedRefresh_;
  report.cpuFrameMs = timingCount >= 1 ? cpuSum / timingCount : 0;
  report.gpuFrameMs = timingCount >= 1 ? gpuSum / timingCount : 0;
  return report;
}

void TikoPerformance::End() {
  // Stored before the write, so CopyReport still has the run if saving throws.
  last_ = MakeReport();
  wasRecording = false;
  try {
    std::string folder = engine::Application::DataPath();
    WriteText((std::filesystem::path(folder) / ReportFile).string(), JsonDump(ToJson(*last_), true));
  } catch (const std::exception& error) {
    LogWarning(std::string("Bildratenbericht konnte nicht gespeichert werden: ") + error.what());
  }
}

std::string TikoPerformance::CopyReport() {
  // Begin does not clear last_, so during a new run this still copies the previous finished one.
  FrameReport report = last_ ? *last_ : MakeReport();
  engine::Application::SetClipboardText(JsonDump(ToJson(report), true));
  if (report.samples <= 0) return "Noch kein Durchlauf gemessen";
  // German, whatever the device's culture: the graphics page is German.
  return NumberFormat::German().Format(report.fps, "0.0") + " FPS · Bericht kopiert";
}

}  // namespace tiko

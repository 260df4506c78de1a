#pragma once
// Frame pacing and the frame report: keeps the target frame rate matched to what the display
// supports (optionally capped at 60), chooses it again every 5 s, re-applies the camera and
// anti-aliasing settings on a size, limit or quality change, measures a live FPS value, and
// records the interval of every drawn frame of a run into fixed buffers (nothing allocated per
// frame). At a run's end it makes a report, keeps it and writes "tiko-performance.json".

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {
class Camera;
class Canvas;
}  // namespace engine

namespace tiko {

class TikoPerformance : public engine::Behaviour {
 public:
  struct FrameReport {
    std::string version, device, gpu, song;
    std::int32_t samples = 0, target = 0, screenWidth = 0, screenHeight = 0, renderWidth = 0, renderHeight = 0,
                 quality = 0, over25ms = 0, over34ms = 0, stalledAudioSamples = 0, backwardVisualSteps = 0,
                 repeatedRenderFrames = 0;
    double refresh = 0, fps = 0, p95ms = 0, p99ms = 0, maxMs = 0, seconds = 0, rawStepErrorMs = 0,
           visualStepErrorMs = 0, supportedRefresh = 0, cpuFrameMs = 0, gpuFrameMs = 0;
    std::string measurement = "Mirel frame intervals; not a measurement of physical display presentation.";

    template <class F>
    void Fields(F& f) {
      f("version", version), f("device", device), f("gpu", gpu), f("song", song), f("samples", samples);
      f("target", target), f("screenWidth", screenWidth), f("screenHeight", screenHeight);
      f("renderWidth", renderWidth), f("renderHeight", renderHeight), f("quality", quality);
      f("over25ms", over25ms), f("over34ms", over34ms), f("stalledAudioSamples", stalledAudioSamples);
      f("backwardVisualSteps", backwardVisualSteps), f("repeatedRenderFrames", repeatedRenderFrames);
      f("refresh", refresh), f("fps", fps), f("p95ms", p95ms), f("p99ms", p99ms), f("maxMs", maxMs);
      f("seconds", seconds), f("rawStepErrorMs", rawStepErrorMs), f("visualStepErrorMs", visualStepErrorMs);
      f("supportedRefresh", supportedRefresh), f("cpuFrameMs", cpuFrameMs), f("gpuFrameMs", gpuFrameMs);
      f("measurement", measurement);
    }
  };
  static constexpr std::int32_t kCapacity = 60000;
  static constexpr const char* ReportFile = "tiko-performance.json";

  const std::optional<FrameReport>& Last() const { return last_; }
  double Fps() const { return fps_; }
  std::int32_t Target() const { return target_; }
  std::int32_t Quality() const { return quality_; }
  bool LimitTo60() const { return limitTo60_; }
  double SupportedRefresh() const { return supportedRefresh_; }

  void Configure(engine::Camera* camera, engine::Canvas* canvas, int quality, bool limitTo60);
  void SetFrameLimit(bool limit);
  void SetQuality(int quality);
  void Resize();
  void Begin(const std::string& id);
  void Tick(bool record, double audio, double visual);
  // Tick at a given real time (Tick passes the engine's).
  void TickAt(double now, bool record, double audio, double visual);
  void End();
  std::string CopyReport();
  // The report of the current counters (not stored).
  FrameReport MakeReport();

 private:
  void ChooseTarget(bool forced);
  void Record(double now, double audio, double visual);

  std::optional<FrameReport> last_;
  double fps_ = 0;
  std::int32_t target_ = 60, quality_ = 0;
  bool limitTo60_ = false;
  double supportedRefresh_ = 0;

  engine::Camera* sceneCamera = nullptr;
  std::array<double, kCapacity> intervals{};
  std::array<double, kCapacity> sorted{};
  std::int32_t count = 0, width = 0, height = 0, slow25 = 0, slow34 = 0, stalls = 0, windowCount = 0;
  double lastReal = 0, lastAudio = 0, lastVisual = 0, total = 0, rawError = 0, visualError = 0, nextRefresh = 0,
         windowStart = 0;
  bool wasRecording = false;
  std::string song;
  double cpuSum = 0, gpuSum = 0;
  std::int32_t timingCount = 0, backward = 0, renderRepeats = 0;
  long long lastRendered = 0;
};

}  // namespace tiko

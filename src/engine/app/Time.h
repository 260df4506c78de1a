#pragma once
// The clocks of the frame loop.
//   RealTime        double seconds since start, monotonic, read live (moves within a frame);
//   UnscaledTime    float seconds at the start of the current frame;
//   UnscaledDelta   float seconds between the starts of this frame and the last;
//   FrameCount      frames begun so far (1 during the first frame).
// With a fixed step (headless runs) the clocks are virtual: each frame advances them by exactly
// the step and real time stands still within a frame, so a run is the same every time and runs
// as fast as the machine allows.

#include <chrono>
#include <cstdint>
#include <optional>

namespace engine {

class Time {
 public:
  static double RealTime();
  // Real time at a reading of the steady clock (virtual clocks: the frame's real time).
  static double RealTimeAt(std::chrono::steady_clock::time_point at);
  static float UnscaledTime();
  static double UnscaledTimeDouble();
  static float UnscaledDelta();
  // There is no time scale; scaled time equals unscaled time.
  static float DeltaTime() { return UnscaledDelta(); }
  static std::int64_t FrameCount();

  // Starts the clocks afresh: real clocks, or a virtual clock with the given step in seconds.
  static void Reset(std::optional<double> fixedStep = std::nullopt);
  static bool IsVirtual();
  static double FixedStep();
  // Called by the frame loop at the start of every frame.
  static void BeginFrame();
};

}  // namespace engine

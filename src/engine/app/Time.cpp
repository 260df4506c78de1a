/*
 * Keeps one clock record for the whole process, which BeginFrame moves on and the getters read.
 * Reset replaces the record and picks the mode: with a step, time is worked out from the frame
 * count; without one, it is read from the steady clock. The frame getters return what the last
 * BeginFrame stored, so they hold still within a frame.
 */
#include "engine/app/Time.h"

#include <chrono>

namespace engine {
namespace {

struct Clock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::optional<double> step;
  double virtualNow = 0.0;
  double frameStart = 0.0;
  double previousStart = 0.0;
  std::int64_t frames = 0;
};

Clock& TheClock() {
  static Clock clock;
  return clock;
}

double LiveSeconds(const Clock& clock) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - clock.start).count();
}

}  // namespace

double Time::RealTime() {
  const Clock& clock = TheClock();
  return clock.step ? clock.virtualNow : LiveSeconds(clock);
}

double Time::RealTimeAt(std::chrono::steady_clock::time_point at) {
  const Clock& clock = TheClock();
  return clock.step ? clock.virtualNow : std::chrono::duration<double>(at - clock.start).count();
}

float Time::UnscaledTime() { return static_cast<float>(TheClock().frameStart); }
double Time::UnscaledTimeDouble() { return TheClock().frameStart; }
float Time::UnscaledDelta() {
  const Clock& clock = TheClock();
  return static_cast<float>(clock.frameStart - clock.previousStart);
}
std::int64_t Time::FrameCount() { return TheClock().frames; }
bool Time::IsVirtual() { return TheClock().step.has_value(); }
double Time::FixedStep() { return TheClock().step.value_or(0.0); }

void Time::Reset(std::optional<double> fixedStep) {
  Clock& clock = TheClock();
  // A fresh record also moves the origin of real time to now and makes the next frame count as the
  // first.
  clock = Clock{};
  clock.step = fixedStep;
}

void Time::BeginFrame() {
  Clock& clock = TheClock();
  clock.previousStart = clock.frameStart;
  if (clock.step) {
    // The virtual clock moves only between frames; the first frame starts at 0 with a full step.
    // Multiplying instead of summing keeps whole-second marks exact.
    clock.virtualNow = static_cast<double>(clock.frames) * *clock.step;
    clock.frameStart = clock.virtualNow;
    // With a step of 0.02 the first delta is 0 - (-0.02) = 0.02.
    if (clock.frames == 0) clock.previousStart = clock.frameStart - *clock.step;
  } else {
    clock.frameStart = LiveSeconds(clock);
    // The first live frame has a delta of 0, not the time since Reset.
    if (clock.frames == 0) clock.previousStart = clock.frameStart;
  }
  // Counted last, because the tests above need 0 in the first frame.
  ++clock.frames;
}

}  // namespace engine

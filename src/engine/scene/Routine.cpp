/*
 * Decides when a suspended coroutine may go on, and resumes it. An awaiter records its wait in the
 * promise through Begin; later the scene calls Step on the root routine, which checks that record
 * against the frame count and the end-of-frame flag. Awaited routines form a chain stepped from
 * its root, so the innermost wait decides.
 */
#include "engine/scene/Routine.h"

#include "engine/app/Time.h"

namespace engine {
namespace routine_detail {
namespace {
bool endPhase = false;
}  // namespace

std::int64_t CurrentFrame() { return Time::FrameCount(); }
bool InEndOfFrame() { return endPhase; }
void SetEndOfFrame(bool inEnd) { endPhase = inEnd; }

void Begin(Routine::Handle h, RoutineWait::Kind kind, std::function<bool()> ready) {
  RoutineWait& wait = h.promise().wait;
  wait.kind = kind;
  wait.frame = CurrentFrame();
  wait.beganAtEnd = endPhase;
  wait.ready = std::move(ready);
  wait.child = {};
}

namespace {

bool IsReady(const RoutineWait& wait) {
  std::int64_t frame = CurrentFrame();
  switch (wait.kind) {
    case RoutineWait::Kind::None:
      return !endPhase;
    case RoutineWait::Kind::NextFrame:
      return !endPhase && frame > wait.frame;
    case RoutineWait::Kind::EndOfFrame:
      // Awaited during the update of frame 10, this is ready at the end of frame 10; awaited in
      // that end step, it holds until the end of frame 11.
      return endPhase && (frame > wait.frame || !wait.beganAtEnd);
    case RoutineWait::Kind::Condition:
      return !endPhase && frame > wait.frame && wait.ready();
    case RoutineWait::Kind::Child:
      return false;
  }
  return false;
}

}  // namespace

// Runs one routine tree as far as its waits allow; returns whether the root has finished.
bool Step(Routine::Handle h) {
  auto& promise = h.promise();
  if (promise.wait.kind == RoutineWait::Kind::Child) {
    auto child = Routine::Handle::from_address(promise.wait.child.address());
    // A child that ends in this step lets its parent resume in the same step, with no frame
    // between.
    if (!child.done()) Step(child);
    if (!child.done()) return false;
  } else if (!IsReady(promise.wait)) {
    return false;
  }
  // Cleared before resuming, because the body records its next wait during resume.
  promise.wait = {};
  h.resume();
  return h.done();
}

}  // namespace routine_detail

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) {
    // Handles share the state beyond the coroutine's life, so it is marked before destroy frees
    // the promise.
    handle_.promise().state->finished = true;
    handle_.destroy();
  }
}

// When the child ends without suspending, this returns true, await_suspend is skipped and
// await_resume rethrows any error at once.
bool Routine::await_ready() {
  handle_.promise().state->running = true;
  handle_.resume();
  handle_.promise().state->running = false;
  return handle_.done();
}

void Routine::await_suspend(Handle awaiting) {
  RoutineWait& wait = awaiting.promise().wait;
  wait = {};
  wait.kind = RoutineWait::Kind::Child;
  wait.child = handle_;
}

void Routine::await_resume() {
  if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  double until = Time::UnscaledTimeDouble() + seconds;
  routine_detail::Begin(h, RoutineWait::Kind::Condition, [until] { return Time::UnscaledTimeDouble() >= until; });
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  double until = Time::RealTime() + seconds;
  routine_detail::Begin(h, RoutineWait::Kind::Condition, [until] { return Time::RealTime() >= until; });
}

}  // namespace engine

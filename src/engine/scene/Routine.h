#pragma once
// Routines: C++20 coroutines run by the frame loop. A routine is a function returning Routine
// that awaits one of:
//   co_await NextFrame{};            resumes in the routine step of the next frame
//   co_await EndOfFrame{};           resumes after rendering, before present
//   co_await WaitSeconds{s};         s seconds of unscaled time (the virtual clock when headless)
//   co_await WaitRealSeconds{s};     s seconds of real time
//   co_await WaitUntil{predicate};   the first frame step in which the predicate holds
//   co_await WaitFor{pending};       a web request or worker job; stopping aborts it
//   co_await OtherRoutine(...);      runs it at once up to its first await, resumes when it ends;
//                                    its exception propagates to the awaiting routine
// Started on a behaviour (Behaviour::StartRoutine), which runs the body at once up to the first
// await. Stopping destroys the coroutine frame, so destructors run and awaited work is aborted.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

// Work finished elsewhere (a web request, a worker job) that a routine can wait for.
class Pending {
 public:
  virtual ~Pending() = default;
  virtual bool IsDone() const = 0;
  // Called when the waiting routine is stopped before the work is done.
  virtual void Abort() = 0;
};

// What one routine is waiting for.
struct RoutineWait {
  enum class Kind { None, NextFrame, EndOfFrame, Condition, Child };
  Kind kind = Kind::None;
  std::int64_t frame = 0;   // frame in which the wait began
  bool beganAtEnd = false;  // began during the end-of-frame step
  std::function<bool()> ready;
  std::coroutine_handle<> child;
};

struct RoutineState {
  bool running = false;  // executing right now (inside a resume)
  bool stopRequested = false;
  bool finished = false;
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr error;
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  Handle Release() {
    Handle h = handle_;
    handle_ = {};
    return h;
  }
  bool Valid() const { return static_cast<bool>(handle_); }

  // Awaiting another routine: it starts at once; the awaiting one resumes when it has ended.
  bool await_ready();
  void await_suspend(Handle awaiting);
  void await_resume();

 private:
  Handle handle_;
};

// A weak handle to a started routine.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
  bool IsRunning() const { return state_ && !state_->finished; }
  const std::shared_ptr<RoutineState>& State() const { return state_; }

 private:
  std::shared_ptr<RoutineState> state_;
};

namespace routine_detail {
// The frame counter and phase the waits compare with; kept by the scene's routine steps.
std::int64_t CurrentFrame();
bool InEndOfFrame();
void Begin(Routine::Handle h, RoutineWait::Kind kind, std::function<bool()> ready = {});
}  // namespace routine_detail

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { routine_detail::Begin(h, RoutineWait::Kind::NextFrame); }
  void await_resume() const noexcept {}
};

struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { routine_detail::Begin(h, RoutineWait::Kind::EndOfFrame); }
  void await_resume() const noexcept {}
};

struct WaitSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitUntil {
  std::function<bool()> predicate;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const { routine_detail::Begin(h, RoutineWait::Kind::Condition, predicate); }
  void await_resume() const noexcept {}
};

// Waits for work done elsewhere; when the routine is stopped first, the work is aborted.
class WaitFor {
 public:
  explicit WaitFor(std::shared_ptr<Pending> pending) : pending_(std::move(pending)) {}
  WaitFor(WaitFor&& other) noexcept : pending_(std::move(other.pending_)) {}
  WaitFor(const WaitFor&) = delete;
  ~WaitFor() {
    if (pending_ && !pending_->IsDone()) pending_->Abort();
  }
  bool await_ready() const { return !pending_ || pending_->IsDone(); }
  void await_suspend(Routine::Handle h) const {
    auto pending = pending_;
    routine_detail::Begin(h, RoutineWait::Kind::Condition, [pending] { return pending->IsDone(); });
  }
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<Pending> pending_;
};

}  // namespace engine

#pragma once
// A small pool of worker threads for decoding, hashing and copying. A job runs a function on a
// worker; the main thread waits for it in a routine (co_await WaitFor{job}) and then takes its
// result, which rethrows what the function threw. Aborting a job that has not begun drops it; a
// running job can watch Aborted() and stop early. Jobs never touch scene objects.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "engine/scene/Routine.h"

namespace engine {

class JobBase : public Pending {
 public:
  bool IsDone() const override { return done_.load(std::memory_order_acquire); }
  void Abort() override { aborted_.store(true, std::memory_order_release); }
  bool Aborted() const { return aborted_.load(std::memory_order_acquire); }

 protected:
  friend class Workers;
  virtual void Execute() noexcept = 0;
  void Finish() { done_.store(true, std::memory_order_release); }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> aborted_{false};
};

template <class T>
class Job : public JobBase {
 public:
  explicit Job(std::function<T(const JobBase&)> work) : work_(std::move(work)) {}
  // The function's value; rethrows its exception; InvalidOperation before it is done or when it
  // was aborted before it began.
  T Result() {
    if (!IsDone()) throw tiko::InvalidOperation("The job has not finished.");
    if (error_) std::rethrow_exception(error_);
    if (!value_) throw tiko::InvalidOperation("The job was aborted.");
    return std::move(*value_);
  }

 private:
  void Execute() noexcept override {
    if (!Aborted()) {
      try {
        value_.emplace(work_(*this));
      } catch (...) {
        error_ = std::current_exception();
      }
    }
    Finish();
  }
  std::function<T(const JobBase&)> work_;
  std::optional<T> value_;
  std::exception_ptr error_;
};

class Workers {
 public:
  // The shared pool (started at the first use, joined at exit).
  static Workers& Shared();
  explicit Workers(int threads);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  template <class T>
  std::shared_ptr<Job<T>> Run(std::function<T(const JobBase&)> work) {
    auto job = std::make_shared<Job<T>>(std::move(work));
    Enqueue(job);
    return job;
  }
  int ThreadCount() const { return static_cast<int>(threads_.size()); }
  // Waits until no job is queued or running, at most `limitSeconds` of wall time or until a stop
  // signal (false then). For a host that runs frames on a virtual clock and lets no game time pass
  // while a job works.
  bool WaitIdle(double limitSeconds);

 private:
  void Enqueue(std::shared_ptr<JobBase> job);
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<JobBase>> queue_;
  int running_ = 0;  // jobs being executed
  std::condition_variable idle_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine

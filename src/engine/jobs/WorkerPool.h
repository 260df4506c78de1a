#pragma once
// A small pool of threads for decoding, hashing and copying. A job runs on a worker; its result
// is handed back on the main thread by Poll, so callers never touch shared state from a worker.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace engine {

// The main-thread view of one job: finished once Poll has delivered its result.
template <class T>
class Job {
 public:
  bool IsFinished() const noexcept { return finished_; }
  bool Failed() const noexcept { return error_ != nullptr; }
  // The result; rethrows the job's exception.
  T& Result() {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }
  std::exception_ptr Error() const noexcept { return error_; }

 private:
  friend class WorkerPool;
  bool finished_ = false;
  std::optional<T> value_;
  std::exception_ptr error_;
};

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads = DefaultThreads());
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  static unsigned DefaultThreads();

  // Runs work on a worker; the returned job finishes at a later Poll on the main thread.
  template <class F>
  auto Run(F work) -> std::shared_ptr<Job<decltype(work())>> {
    using T = decltype(work());
    auto job = std::make_shared<Job<T>>();
    Enqueue([job, work = std::move(work)]() mutable -> std::function<void()> {
      std::optional<T> value;
      std::exception_ptr error;
      try {
        value.emplace(work());
      } catch (...) {
        error = std::current_exception();
      }
      return [job, value = std::move(value), error]() mutable {
        job->value_ = std::move(value);
        job->error_ = error;
        job->finished_ = true;
      };
    });
    return job;
  }

  // Runs on a worker with no result to deliver (the caller synchronises what it writes).
  void Post(std::function<void()> work);

  // Delivers finished jobs' results; call once per frame on the main thread.
  void Poll();
  // Waits until every queued job ran and delivers the results (tests, shutdown).
  void Drain();
  std::size_t Pending() const;

 private:
  using Task = std::function<std::function<void()>()>;
  void Enqueue(Task task);
  void WorkerLoop();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  std::vector<std::function<void()>> done_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine

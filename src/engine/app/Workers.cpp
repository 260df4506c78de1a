/*
 * Runs queued jobs in order of arrival on a fixed set of threads. Enqueue adds a job and wakes one
 * worker; Loop takes it and executes it outside the lock. One mutex guards the queue, the running
 * count and the stop flag.
 */
#include "engine/app/Workers.h"

#include <algorithm>
#include <chrono>

#include "engine/app/StopSignal.h"

namespace engine {

Workers& Workers::Shared() {
  // Leaves one hardware thread to the caller: 4 gives 3 workers, 16 gives 4, and an unknown count
  // (0) gives 1.
  static Workers pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 4));
  return pool;
}

Workers::Workers(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Loop(); });
}

Workers::~Workers() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a worker about to sleep cannot miss it.
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
  // Jobs still queued are finished as aborted, so nobody waits for them forever.
  for (auto& job : queue_) {
    job->Abort();
    job->Execute();
  }
}

void Workers::Enqueue(std::shared_ptr<JobBase> job) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Workers::Loop() {
  while (true) {
    std::shared_ptr<JobBase> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the same lock as the pop, so WaitIdle cannot find the job neither queued nor
      // running.
      ++running_;
    }
    job->Execute();
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

bool Workers::WaitIdle(double limitSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
  std::unique_lock lock(mutex_);
  // A stop signal wakes nobody: the wait looks for it now and then.
  while (!queue_.empty() || running_ > 0) {
    if (std::chrono::steady_clock::now() >= until || StopSignal::Received() != 0) return false;
    idle_.wait_for(lock, std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace engine

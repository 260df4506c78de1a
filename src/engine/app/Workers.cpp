#include "engine/app/Workers.h"

#include <algorithm>

namespace engine {

Workers& Workers::Shared() {
  static Workers pool(std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 4));
  return pool;
}

Workers::Workers(int threads) {
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Loop(); });
}

Workers::~Workers() {
  {
    std::lock_guard lock(mutex_);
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
    }
    job->Execute();
  }
}

}  // namespace engine

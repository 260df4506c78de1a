/*
 * Passes each task from queue_ through a running count to done_, with one mutex guarding all
 * three. Workers run tasks unlocked and store the delivery function a task returns, which Poll
 * later calls on its own thread. Destruction runs what is still queued and joins the threads, but
 * does not call remaining deliveries.
 */
#include "engine/jobs/WorkerPool.h"

#include <algorithm>

namespace engine {

unsigned WorkerPool::DefaultThreads() {
  unsigned cores = std::thread::hardware_concurrency();
  // Eight cores give 4 threads, four give 2, and an unknown count of 0 gives 1.
  return std::clamp(cores > 2 ? cores - 2 : 1u, 1u, 4u);
}

WorkerPool::WorkerPool(unsigned threads) {
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void WorkerPool::Post(std::function<void()> work) {
  Enqueue([work = std::move(work)]() -> std::function<void()> {
    work();
    return {};
  });
}

void WorkerPool::Enqueue(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::WorkerLoop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing left to run
      task = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
    }
    std::function<void()> deliver;
    try {
      deliver = task();
    } catch (...) {
      // A posted task that throws has no one to tell; a Run job catches inside its task.
    }
    {
      std::lock_guard lock(mutex_);
      // Storing the delivery and lowering the count under one lock keeps Drain from waking between
      // them and missing a result.
      if (deliver) done_.push_back(std::move(deliver));
      --running_;
    }
    idle_.notify_all();
  }
}

void WorkerPool::Poll() {
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    // Swapping lets deliveries run without the mutex, so they may queue new work.
    ready.swap(done_);
  }
  for (auto& deliver : ready) deliver();
}

void WorkerPool::Drain() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
  }
  Poll();
}

std::size_t WorkerPool::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + running_ + done_.size();
}

}  // namespace engine

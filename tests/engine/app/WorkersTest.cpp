/*
 * Checks that a job's result reaches a routine that resumes on the main thread, and that failed,
 * unfinished and aborted jobs throw from Result. The first test steps a Scene until the routine
 * waiting on the job has ended. The second holds a one-thread pool at a gate, so that the second
 * job is still queued when it is aborted.
 */
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "base/Errors.h"
#include "engine/app/Time.h"
#include "engine/app/Workers.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

class Host : public Behaviour {};

Routine Sum(std::shared_ptr<Job<int>> job, int& result, std::thread::id& where) {
  co_await WaitFor{job};
  result = job->Result();
  where = std::this_thread::get_id();
}

TEST(WorkersTest, ResultReturnsToTheMainThreadThroughARoutine) {
  Time::Reset(1.0 / 60.0);
  Scene scene;
  auto* host = Object::Create("host")->AddComponent<Host>();
  std::thread::id worker;
  // The job writes this local by reference, so it is read only after the loop below.
  auto job = Workers::Shared().Run<int>([&worker](const JobBase&) {
    worker = std::this_thread::get_id();
    return 6 * 7;
  });
  int result = 0;
  std::thread::id resumedOn;
  auto handle = host->StartRoutine(Sum(job, result, resumedOn));
  // The bound turns a job that never finishes into failed expectations instead of a hang.
  for (int i = 0; i < 10000 && handle.IsRunning(); ++i) {
    scene.Step();
    std::this_thread::yield();
  }
  EXPECT_EQ(result, 42);
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST(WorkersTest, ExceptionsAndAborts) {
  Workers pool(1);
  std::promise<void> gate;
  auto blocker = gate.get_future().share();
  auto first = pool.Run<int>([blocker](const JobBase&) {
    blocker.wait();
    throw tiko::InvalidData("bad bytes");
    // Never reached, but it gives the lambda its int return type.
    return 0;
  });
  auto second = pool.Run<int>([](const JobBase&) { return 1; });
  second->Abort();                                        // still queued behind the first: never runs
  EXPECT_THROW(first->Result(), tiko::InvalidOperation);  // not finished yet
  gate.set_value();
  while (!first->IsDone() || !second->IsDone()) std::this_thread::yield();
  EXPECT_THROW(first->Result(), tiko::InvalidData);
  EXPECT_THROW(second->Result(), tiko::InvalidOperation);
}

}  // namespace
}  // namespace engine

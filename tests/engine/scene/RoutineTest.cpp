/*
 * Exercises coroutines run by a behaviour: when they resume, what stops them and how errors leave
 * them. StartRoutine runs the body up to its first suspending await, and later parts run inside
 * scene.Step, so a test advances frames by hand and compares what the body recorded. Many of the
 * coroutines take references to test variables, which must therefore outlive the coroutine frame.
 * Stopping is observed in two ways, through the handle and through Sentinel, whose destructor runs
 * when the frame and its locals are destroyed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

class Host : public Behaviour {};

// Counts destructor runs so a test can see that stopping destroyed the coroutine frame.
struct Sentinel {
  int* destroyed;
  ~Sentinel() { ++*destroyed; }
};

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() { Time::Reset(1.0 / 120.0); }
  // Must stay ahead of object: Object::Create is given no scene, so the scene has to exist by the
  // time the initialiser below runs.
  Scene scene;
  Object* object = Object::Create("host");
  Host* host = object->AddComponent<Host>();
  std::vector<std::string> steps;
};

// Started in frame 1 this yields start 1, next 2, end 2, end 3: the first EndOfFrame is still
// reached within frame 2, but the second is awaited at the end of that frame and so waits for the
// following one.
Routine Frames(std::vector<std::string>& steps) {
  steps.push_back("start " + std::to_string(Time::FrameCount()));
  co_await NextFrame{};
  steps.push_back("next " + std::to_string(Time::FrameCount()));
  co_await EndOfFrame{};
  steps.push_back("end " + std::to_string(Time::FrameCount()));
  co_await EndOfFrame{};
  steps.push_back("end " + std::to_string(Time::FrameCount()));
}

TEST_F(RoutineTest, FirstStepRunsInsideStartThenOncePerFrame) {
  scene.Step();  // frame 1
  auto handle = host->StartRoutine(Frames(steps));
  EXPECT_EQ(steps, (std::vector<std::string>{"start 1"}));
  EXPECT_TRUE(handle.IsRunning());
  scene.Step();
  scene.Step();
  // One frame more than the body needs, to show that nothing is added after its end.
  scene.Step();
  EXPECT_EQ(steps, (std::vector<std::string>{"start 1", "next 2", "end 2", "end 3"}));
  EXPECT_FALSE(handle.IsRunning());
}

Routine Seconds(std::vector<double>& at) {
  co_await WaitSeconds{0.5f};
  at.push_back(Time::UnscaledTimeDouble());
  co_await WaitRealSeconds{0.25};
  at.push_back(Time::RealTime());
}

TEST_F(RoutineTest, SecondsRunOnTheVirtualClock) {
  std::vector<double> at;
  scene.Step();
  host->StartRoutine(Seconds(at));
  // At 1/120 s a frame the first wait takes 60 frames and the second 30, so 120 leave a margin.
  // The loop never sleeps, so WaitRealSeconds must follow the virtual clock too.
  for (int i = 0; i < 120; ++i) scene.Step();
  ASSERT_EQ(at.size(), 2u);
  EXPECT_DOUBLE_EQ(at[0], 0.5);
  EXPECT_DOUBLE_EQ(at[1], 0.75);
}

// The condition is never true, so the sentinel can die only with the suspended frame, and resumed
// stays false.
Routine Guarded(int& destroyed, bool& resumed) {
  Sentinel sentinel{&destroyed};
  co_await WaitUntil{[] { return false; }};
  resumed = true;
}

TEST_F(RoutineTest, DeactivationStopsAndDestroysTheFrameButDisablingDoesNot) {
  int destroyed = 0;
  bool resumed = false;
  auto handle = host->StartRoutine(Guarded(destroyed, resumed));
  host->SetEnabled(false);
  scene.Step();
  EXPECT_TRUE(handle.IsRunning());
  EXPECT_EQ(destroyed, 0);
  // Takes effect inside SetActive: the handle and the counter are checked without another Step.
  object->SetActive(false);
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(resumed);
}

TEST_F(RoutineTest, OwnerDestructionCancelsRoutines) {
  int destroyed = 0;
  bool resumed = false;
  auto handle = host->StartRoutine(Guarded(destroyed, resumed));
  Object::Destroy(object);
  scene.Step();
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefused) {
  int destroyed = 0;
  bool resumed = false;
  object->SetActive(false);
  // Calling Guarded makes the coroutine frame but does not enter the body, so no Sentinel exists
  // when the routine is refused, and the counter stays 0.
  EXPECT_THROW(host->StartRoutine(Guarded(destroyed, resumed)), tiko::InvalidOperation);
  EXPECT_EQ(destroyed, 0);  // the body never began
  EXPECT_EQ(scene.RunningRoutineCount(), 0u);
}

// Stands for an operation finished from outside: the test sets done by hand, and aborted records
// whether the routine gave the request up.
struct FakeRequest : Pending {
  bool done = false;
  bool aborted = false;
  bool IsDone() const override { return done; }
  void Abort() override { aborted = true; }
};

// The request is taken by value so that the frame holds its own share; finished shows that the
// await returned.
Routine AwaitRequest(std::shared_ptr<FakeRequest> request, bool& finished) {
  co_await WaitFor{request};
  finished = true;
}

TEST_F(RoutineTest, StoppingAbortsAnAwaitedRequest) {
  auto request = std::make_shared<FakeRequest>();
  bool finished = false;
  auto handle = host->StartRoutine(AwaitRequest(request, finished));
  scene.Step();
  host->StopRoutine(handle);
  EXPECT_TRUE(request->aborted);
  EXPECT_FALSE(finished);

  auto second = std::make_shared<FakeRequest>();
  host->StartRoutine(AwaitRequest(second, finished));
  // Set after the routine has suspended, so the Step below must notice the change. A request that
  // completed must not be aborted afterwards.
  second->done = true;
  scene.Step();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(second->aborted);
}

Routine Inner(std::vector<std::string>& steps, bool fail) {
  steps.push_back("inner begins");
  co_await NextFrame{};
  if (fail) throw std::runtime_error("inner failed");
  steps.push_back("inner ends");
}

// Inner begins within the same call, with no frame between, and its exception is rethrown at the
// co_await, inside the try.
Routine Outer(std::vector<std::string>& steps, bool fail) {
  steps.push_back("outer begins");
  try {
    co_await Inner(steps, fail);
    steps.push_back("outer resumes");
  } catch (const std::exception& error) {
    steps.push_back(std::string("outer caught ") + error.what());
  }
}

TEST_F(RoutineTest, AwaitingAnotherRoutine) {
  host->StartRoutine(Outer(steps, false));
  EXPECT_EQ(steps, (std::vector<std::string>{"outer begins", "inner begins"}));
  // One Step covers both the end of Inner and the resumption of Outer.
  scene.Step();
  EXPECT_EQ(steps, (std::vector<std::string>{"outer begins", "inner begins", "inner ends", "outer resumes"}));
}

TEST_F(RoutineTest, AwaitedRoutineExceptionPropagates) {
  host->StartRoutine(Outer(steps, true));
  scene.Step();
  EXPECT_EQ(steps.back(), "outer caught inner failed");
}

Routine Failing() {
  co_await NextFrame{};
  throw std::runtime_error("broken step");
}

TEST_F(RoutineTest, UncaughtExceptionEndsTheRoutineAndIsLogged) {
  tiko::LogCapture capture;
  auto handle = host->StartRoutine(Failing());
  // The exception arises after the first await and thus inside Step, which must log it and return
  // normally.
  scene.Step();
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_TRUE(capture.Contains("on \"host\" failed in a routine: broken step"));
}

Routine StopsItsOwnObject(Object* object, int& destroyed) {
  Sentinel sentinel{&destroyed};
  co_await NextFrame{};
  // Stops the routine from inside its own body. A coroutine may be destroyed only while suspended,
  // so the frame has to survive until the next co_await, and the sentinel must then count exactly
  // one destruction.
  object->SetActive(false);
  co_await NextFrame{};
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsObjectEndsSafely) {
  int destroyed = 0;
  auto handle = host->StartRoutine(StopsItsOwnObject(object, destroyed));
  scene.Step();
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace engine

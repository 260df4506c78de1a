/*
 * Drives scene objects by hand, one Step per frame, and checks which behaviour hooks ran and in
 * what order. Recorder writes a line per hook through the global journal, which the fixture points
 * at its own log before a test body runs; tests clear the log to set aside lines from their
 * set-up. Creating, activating and reparenting take effect at once, whereas destruction is marked
 * at once and carried out later by Step or DestroyPending. The second half adds behaviours that
 * start routines, create objects or destroy others from inside their hooks, to show what such
 * calls do to the frame in progress.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Behaviours are built by AddComponent and have no link to the fixture, so they reach the current
// test's log through this pointer; while it is null, Note drops the line.
std::vector<std::string>* journal = nullptr;

class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}

 protected:
  void Note(const char* hook) {
    if (journal) journal->push_back(tag_ + "." + hook);
  }
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  std::string tag_;
};

class ObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal = &log;
    // The clock is static and would carry over from the test before, so it starts anew here with a
    // step of 1/120 s.
    Time::Reset(1.0 / 120.0);
  }
  // Declared before scene and so destroyed after it: a hook that runs while the scene is torn down
  // still finds its vector alive.
  std::vector<std::string> log;
  Scene scene;
};

using Lines = std::vector<std::string>;

// Awake and OnEnable run inside AddComponent, whereas Start waits for the next Step and comes just
// before the first Update. Switching off and on again repeats OnEnable but not Awake.
TEST_F(ObjectTest, HooksRunInLifecycleOrder) {
  Object* o = Object::Create("a");
  o->AddComponent<Recorder>();
  EXPECT_EQ(log, (Lines{"r.Awake", "r.OnEnable"}));
  scene.Step();
  EXPECT_EQ(log, (Lines{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
  log.clear();
  o->SetActive(false);
  // An inactive object takes no part in this frame, which is why the comparison below finds no
  // Update between the two lines.
  scene.Step();
  o->SetActive(true);
  EXPECT_EQ(log, (Lines{"r.OnDisable", "r.OnEnable"}));
  log.clear();
  Object::Destroy(o);
  EXPECT_EQ(log, Lines{});
  // Flushes the pending destruction without running a frame, so the log holds the teardown hooks
  // alone.
  scene.DestroyPending();
  EXPECT_EQ(log, (Lines{"r.OnDisable", "r.OnDestroy"}));
}

// The child's own flag stays true throughout; the inactive parent alone holds back Awake, and
// switching the parent on delivers both hooks to the child inside SetActive.
TEST_F(ObjectTest, AwakeWaitsForFirstActivationAndAncestorsCount) {
  Object* parent = Object::Create("parent");
  parent->SetActive(false);
  Object* child = Object::Create("child", parent);
  child->AddComponent<Recorder>();
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_TRUE(child->ActiveSelf());
  parent->SetActive(true);
  EXPECT_EQ(log, (Lines{"r.Awake", "r.OnEnable"}));
}

TEST_F(ObjectTest, DisabledBehaviourAwakesButIsNotEnabled) {
  Object* o = Object::Create("a");
  o->SetActive(false);
  auto* r = o->AddComponent<Recorder>();
  // Must come before the object is activated, or OnEnable would run along with Awake. Awake asks
  // for an active object; OnEnable, Start and the updates ask for an enabled behaviour as well.
  r->SetEnabled(false);
  o->SetActive(true);
  scene.Step();
  EXPECT_EQ(log, (Lines{"r.Awake"}));
  r->SetEnabled(true);
  scene.Step();
  EXPECT_EQ(log, (Lines{"r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"}));
}

// Awake never ran here, so the hooks that undo it, OnDisable and OnDestroy, must not run either.
TEST_F(ObjectTest, NeverActiveObjectGetsNoDestroyHooks) {
  Object* o = Object::Create("a");
  o->SetActive(false);
  o->AddComponent<Recorder>();
  Object::Destroy(o);
  scene.Step();
  EXPECT_TRUE(log.empty());
}

TEST_F(ObjectTest, DestroyedObjectReadsNullAfterTheFrame) {
  Object* parent = Object::Create("parent");
  Object* child = Object::Create("child", parent);
  auto* r = child->AddComponent<Recorder>();
  // The raw pointers are no longer usable after the Step below; a Ref turns false once its target
  // is gone, for objects and components alike.
  Ref<Object> parentRef(parent), childRef(child);
  Ref<Recorder> recorderRef(r);
  Object::Destroy(parent);
  EXPECT_TRUE(parentRef);
  EXPECT_TRUE(parentRef->IsDestroying());
  // Queries pass over a dying subtree before it is gone: Destroy was called on the parent, yet the
  // child's component is no longer found.
  EXPECT_EQ(parent->GetComponentInChildren<Recorder>(), nullptr);
  scene.Step();
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(recorderRef);
  EXPECT_EQ(scene.Find("child"), nullptr);
  EXPECT_EQ(scene.ObjectCount(), 0u);
}

class Thrower : public Behaviour {
 protected:
  void Update() override { throw std::runtime_error("boom"); }
};

TEST_F(ObjectTest, ThrowingUpdateDoesNotStopOthers) {
  tiko::LogCapture capture;
  // The thrower is created first and so updates first; if its exception ended the update pass, the
  // recorder would miss both of its updates.
  Object::Create("bad")->AddComponent<Thrower>();
  Object::Create("good")->AddComponent<Recorder>();
  scene.Step();
  scene.Step();
  EXPECT_TRUE(capture.Contains("engine::(anonymous namespace)::Thrower on \"bad\" failed in Update: boom"));
  EXPECT_EQ(std::count(log.begin(), log.end(), "r.Update"), 2);
}

// Both Starts precede the first Update. Start and Update go by creation order, but LateUpdate goes
// by late order, so first at 1 runs after second, which keeps the default.
TEST_F(ObjectTest, UpdatesRunInCreationOrderAndLateStepsByOrder) {
  Object* o = Object::Create("a");
  auto* first = o->AddComponent<Recorder>("first");
  Object::Create("b")->AddComponent<Recorder>("second");
  first->SetLateOrder(1);
  log.clear();
  scene.Step();
  EXPECT_EQ(log, (Lines{"first.Start", "second.Start", "first.Update", "second.Update", "second.LateUpdate",
                        "first.LateUpdate"}));
}

// FindDeep and Scene::Find search below the top level, while Object::Find takes a path of child
// names: "a/b" leads from root to b, but a bare "b" fails because b is not a direct child. The
// inactive object on the way hides nothing.
TEST_F(ObjectTest, FindsByNameDeepIncludingInactive) {
  Object* root = Object::Create("root");
  Object* a = Object::Create("a", root);
  Object* b = Object::Create("b", a);
  a->SetActive(false);
  EXPECT_EQ(root->FindDeep("b"), b);
  EXPECT_EQ(scene.Find("b"), b);
  EXPECT_EQ(root->Find("a/b"), b);
  EXPECT_EQ(root->Find("b"), nullptr);
}

TEST_F(ObjectTest, SiblingOrder) {
  Object* root = Object::Create("root");
  Object* a = Object::Create("a", root);
  Object* b = Object::Create("b", root);
  Object* c = Object::Create("c", root);
  c->SetAsFirstSibling();
  EXPECT_EQ(root->Children(), (std::vector<Object*>{c, a, b}));
  c->SetAsLastSibling();
  // The index counts places after the move: from a, b, c, putting a at 1 gives b, a, c.
  a->SetSiblingIndex(1);
  EXPECT_EQ(root->Children(), (std::vector<Object*>{b, a, c}));
  EXPECT_EQ(c->SiblingIndex(), 2);
}

TEST_F(ObjectTest, SetParentKeepsWorldPoseOrLocalPlacement) {
  Object* parent = Object::Create("parent");
  parent->SetLocalPosition({10, 0, 0});
  parent->SetLocalEulerAngles({0, 90, 0});
  parent->SetLocalScale({2, 2, 2});
  Object* kept = Object::Create("kept");
  kept->SetLocalPosition({1, 2, 3});
  // Keeping the world pose means rewriting the local one: under a parent scaled by 2, a world
  // scale of 1 becomes a local scale of 0.5.
  kept->SetParent(parent, true);
  Vector3 world = kept->Position();
  EXPECT_NEAR(world.x, 1, 1e-4);
  EXPECT_NEAR(world.y, 2, 1e-4);
  EXPECT_NEAR(world.z, 3, 1e-4);
  EXPECT_NEAR(kept->LocalScale().x, 0.5f, 1e-5);
  Object* local = Object::Create("local");
  local->SetLocalPosition({1, 0, 0});
  local->SetParent(parent, false);
  EXPECT_EQ(local->LocalPosition(), (Vector3{1, 0, 0}));
  // +x of the parent turned 90° about y points along −z, scaled by 2.
  EXPECT_NEAR(local->Position().x, 10, 1e-4);
  EXPECT_NEAR(local->Position().z, -2, 1e-4);
  // local is already a child of parent, so this would close a loop in the hierarchy.
  EXPECT_THROW(parent->SetParent(local), tiko::ArgumentError);
}

TEST_F(ObjectTest, ComponentQueries) {
  Object* root = Object::Create("root");
  Object* a = Object::Create("a", root);
  Object* b = Object::Create("b", root);
  auto* ra = a->AddComponent<Recorder>("a");
  auto* rb = b->AddComponent<Recorder>("b");
  b->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Recorder>(), ra);
  // Inactive objects are left out unless the argument is true, so b's recorder appears in the next
  // query alone.
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(), (std::vector<Recorder*>{ra}));
  EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true), (std::vector<Recorder*>{ra, rb}));
  // The search upwards begins at the object itself.
  EXPECT_EQ(a->GetComponentInParent<Recorder>(), ra);
  EXPECT_EQ(root->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(a->GetOrAddComponent<Recorder>(), ra);
  // The component stops being found at once; the component list is checked after a Step, when the
  // removal has been carried out.
  EXPECT_TRUE(a->RemoveComponent<Recorder>());
  EXPECT_EQ(a->GetComponent<Recorder>(), nullptr);
  scene.Step();
  EXPECT_EQ(a->Components().size(), 0u);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Awake runs inside AddComponent and a routine's first step inside StartRoutine, so steps is
// already 1 when AddComponent returns on an active object. After that it grows by one a frame
// until the routine is stopped, as the loop has no end of its own.
class Looper : public Behaviour {
 public:
  int steps = 0;

 protected:
  void Awake() override { StartRoutine(Loop()); }
  Routine Loop() {
    while (true) {
      ++steps;
      co_await NextFrame{};
    }
  }
};

class Spawner : public Behaviour {
 public:
  Object* spawned = nullptr;

 protected:
  void Update() override {
    // Spawns once, so the second frame shows the hooks of a single new object.
    if (!spawned) {
      spawned = Object::Create("spawned");
      spawned->AddComponent<Recorder>("late");
    }
  }
};

class DestroyChain : public Behaviour {
 public:
  Object* next = nullptr;

 protected:
  void OnDestroy() override {
    // Runs while the scene is already carrying out destructions, so next is added in the middle of
    // that work.
    if (next) Object::Destroy(next);
  }
};

TEST_F(ObjectTest, DestroyingAComponentStopsOnlyItsRoutinesAndHooks) {
  Object* o = Object::Create("a");
  auto* looper = o->AddComponent<Looper>();
  auto* other = o->AddComponent<Looper>();
  o->AddComponent<Recorder>();
  scene.Step();
  Object::Destroy(looper);
  scene.Step();
  // Read after the Step that removed looper, so growth of exactly one in the next frame shows the
  // sibling's routine still running.
  int before = other->steps;
  scene.Step();
  EXPECT_EQ(other->steps, before + 1);
  EXPECT_EQ(o->GetComponents<Looper>().size(), 1u);
  EXPECT_EQ(std::count(log.begin(), log.end(), "r.OnDestroy"), 0);
  EXPECT_EQ(scene.RunningRoutineCount(), 1u);
}

// Awake and OnEnable run within the spawner's Update, but the newcomer sits out the rest of that
// frame: even LateUpdate, whose pass is still to come, waits for the next Step.
TEST_F(ObjectTest, ObjectsMadeDuringUpdateStartNextFrame) {
  Object::Create("spawner")->AddComponent<Spawner>();
  scene.Step();
  EXPECT_EQ(log, (Lines{"late.Awake", "late.OnEnable"}));
  scene.Step();
  EXPECT_EQ(log, (Lines{"late.Awake", "late.OnEnable", "late.Start", "late.Update", "late.LateUpdate"}));
}

// The chain a, b, c must be gone after one Step, so the scene has to go on destroying until the
// hooks add nothing more.
TEST_F(ObjectTest, DestroyHooksMayDestroyMore) {
  Object* a = Object::Create("a");
  Object* b = Object::Create("b");
  Object* c = Object::Create("c");
  a->AddComponent<DestroyChain>()->next = b;
  b->AddComponent<DestroyChain>()->next = c;
  Ref<Object> refC(c);
  Object::Destroy(a);
  scene.Step();
  EXPECT_FALSE(refC);
  EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(ObjectTest, DeactivatingAParentDisablesTheWholeSubtree) {
  Object* root = Object::Create("root");
  Object* child = Object::Create("child", root);
  Object* grandchild = Object::Create("grandchild", child);
  grandchild->AddComponent<Recorder>("g");
  child->AddComponent<Recorder>("c");
  log.clear();
  root->SetActive(false);
  // The grandchild's recorder was added first, yet the child's hook comes first: the walk goes
  // down from the parent, not by creation.
  EXPECT_EQ(log, (Lines{"c.OnDisable", "g.OnDisable"}));
  EXPECT_FALSE(grandchild->ActiveInHierarchy());
  log.clear();
  child->SetActive(false);
  root->SetActive(true);
  EXPECT_TRUE(log.empty());  // the child is still off by itself
  // Moving out from under the inactive child makes the grandchild active in the hierarchy, and
  // SetParent itself runs the hook without a Step.
  grandchild->SetParent(root);
  EXPECT_EQ(log, (Lines{"g.OnEnable"}));
}

}  // namespace
}  // namespace engine

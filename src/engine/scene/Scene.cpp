/*
 * Runs the life cycle of objects, behaviours and routines. New behaviours get a slot in
 * behaviours_ and are activated, the frame steps then call their hooks by index, and destruction
 * is only marked until DestroyPending tears the targets down. Hooks may add, stop or destroy
 * things while a list is being walked, so removed entries are blanked in place and Compact drops
 * them at the end. The steps share the routine phase flag and depend on running in the order Step
 * shows.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "base/Errors.h"
#include "engine/app/Time.h"

namespace engine {

namespace routine_detail {
void SetEndOfFrame(bool inEnd);
bool Step(Routine::Handle h);
}  // namespace routine_detail

namespace {
Scene*& CurrentScene() {
  static Scene* scene = nullptr;
  return scene;
}
}  // namespace

Scene::Scene() : previous_(CurrentScene()) { CurrentScene() = this; }

Scene::~Scene() {
  // Set first, so that a destroy hook creating an object gets an exception instead of adding roots
  // to the loop below.
  tearingDown_ = true;
  while (!roots_.empty()) {
    Object* root = roots_.back();
    DestroyObjectNow(root);
  }
  for (std::size_t i = 0; i < routines_.size(); ++i)
    if (routines_[i].handle) FinishRoutine(i);
  if (CurrentScene() == this) CurrentScene() = previous_;
}

Scene& Scene::Current() {
  if (!CurrentScene()) throw tiko::InvalidOperation("There is no scene to create objects in.");
  return *CurrentScene();
}

Scene* Scene::CurrentOrNull() { return CurrentScene(); }

Object* Scene::CreateObject(std::string name, Object* parent) {
  if (tearingDown_) throw tiko::InvalidOperation("The scene is closing: no new objects.");
  auto object = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  Object* raw = object.get();
  // Ownership passes to the map before the object is linked into the hierarchy, whose lists hold
  // plain pointers.
  objects_.emplace(raw, std::move(object));
  raw->parent_ = parent;
  (parent ? parent->children_ : roots_).push_back(raw);
  raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  return raw;
}

Object* Scene::Find(const std::string& name) const {
  for (Object* root : roots_) {
    if (root->Name() == name) return root;
    if (Object* found = root->FindDeep(name)) return found;
  }
  return nullptr;
}

// Registration comes before activation, so the behaviour already has its slot when Awake runs. On
// an inactive object Awake and OnEnable wait for a later Activate.
void Scene::ComponentAdded(Component* component) {
  component->Attached();
  if (auto* behaviour = dynamic_cast<Behaviour*>(component)) {
    Register(behaviour);
    if (component->Owner().ActiveInHierarchy()) Activate(behaviour);
  }
}

void Scene::Register(Behaviour* behaviour) {
  behaviour->sequence_ = nextSequence_++;
  // The slot is the behaviour's index in behaviours_, which lets TearDown blank its entry without
  // a search. Compact must renumber it whenever entries move.
  behaviour->slot_ = behaviours_.size();
  behaviours_.push_back(behaviour);
  lateOrderDirty_ = true;
}

void Scene::Activate(Behaviour* b) {
  if (b->IsDestroying()) return;
  if (!b->awoken_) {
    // Flags are set before their hooks, so a hook that leads back here cannot run twice.
    b->awoken_ = true;
    GuardedCall(*b, "Awake", [b] { b->Awake(); });
  }
  // Everything is tested again because Awake may have disabled, deactivated or destroyed the
  // behaviour.
  if (b->enabled_ && !b->enabledCalled_ && b->Owner().ActiveInHierarchy() && !b->IsDestroying()) {
    b->enabledCalled_ = true;
    GuardedCall(*b, "OnEnable", [b] { b->OnEnable(); });
  }
}

// OnDisable runs only to match an earlier OnEnable, but the behaviour's routines are stopped in
// either case.
void Scene::Deactivate(Behaviour* b) {
  if (b->enabledCalled_) {
    b->enabledCalled_ = false;
    GuardedCall(*b, "OnDisable", [b] { b->OnDisable(); });
  }
  StopRoutines(b, nullptr);
}

void Scene::MarkForDestruction(Object* object) {
  if (object->destroying_) return;
  // The whole subtree is on its way out: queries skip it from now on.
  std::vector<Object*> stack{object};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroying_ = true;
    for (const auto& c : o->components_) c->destroying_ = true;
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
  // Only the top of the subtree is queued, since DestroyObjectNow takes the children with it. A
  // descendant marked later returns early at the destroying_ check.
  pendingObjects_.emplace_back(object);
}

void Scene::MarkForDestruction(Component* component) {
  if (component->destroying_) return;
  component->destroying_ = true;
  pendingComponents_.emplace_back(component);
}

void Scene::TearDown(Component* component) {
  component->destroying_ = true;
  if (auto* b = dynamic_cast<Behaviour*>(component)) {
    // Gives OnDisable before OnDestroy, and OnDestroy is kept for behaviours whose Awake was
    // called.
    Deactivate(b);
    if (b->awoken_) GuardedCall(*b, "OnDestroy", [b] { b->OnDestroy(); });
    // Blanked, not erased: a loop over behaviours_ may be running, and the other slots must keep
    // their indices.
    behaviours_[b->slot_] = nullptr;
    needsCompaction_ = true;
    lateOrderDirty_ = true;
  }
  component->Detached();
}

void Scene::DestroyComponentNow(Component* component) {
  Object& owner = component->Owner();
  TearDown(component);
  auto& list = owner.components_;
  // Searched only after TearDown, as its hooks may have changed the list.
  auto it = std::find_if(list.begin(), list.end(), [component](const auto& c) { return c.get() == component; });
  if (it != list.end()) list.erase(it);
}

void Scene::DestroyObjectNow(Object* object) {
  // Children first, so every hook below still sees its parent.
  while (!object->children_.empty()) DestroyObjectNow(object->children_.back());
  object->destroying_ = true;
  // The size is read again on each pass, so a component added by a hook is torn down too.
  for (std::size_t i = 0; i < object->components_.size(); ++i) TearDown(object->components_[i].get());
  object->Detach();
  objects_.erase(object);
}

void Scene::DestroyPending() {
  // A destroy hook may destroy more; keep going until nothing is left.
  while (!pendingObjects_.empty() || !pendingComponents_.empty()) {
    // The batch is moved out so that marks made by hooks go into the emptied member and are
    // handled in the next round, not into the vector being walked. A target that is already gone
    // reads as null through its Ref and is skipped.
    auto components = std::move(pendingComponents_);
    pendingComponents_.clear();
    for (auto& ref : components)
      if (Component* c = ref.Get()) DestroyComponentNow(c);
    auto objects = std::move(pendingObjects_);
    pendingObjects_.clear();
    for (auto& ref : objects)
      if (Object* o = ref.Get()) DestroyObjectNow(o);
  }
  Compact();
}

void Scene::Compact() {
  if (needsCompaction_) {
    behaviours_.erase(std::remove(behaviours_.begin(), behaviours_.end(), nullptr), behaviours_.end());
    // With [A, null, B], B moves from index 2 to 1 and its slot_ must follow.
    for (std::size_t i = 0; i < behaviours_.size(); ++i) behaviours_[i]->slot_ = i;
    needsCompaction_ = false;
  }
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const RoutineEntry& e) { return !e.handle; }),
                  routines_.end());
}

void Scene::RunUpdate() {
  // The count is fixed up front, so behaviours added by these hooks wait for the next frame. The
  // first loop finishes its Start calls before the second makes any Update call. If a Start
  // enables an unstarted behaviour at a lower index, that one has been passed and gets its Start
  // next frame.
  std::size_t count = behaviours_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && !b->started_ && b->IsActiveAndEnabled()) {
      b->started_ = true;
      GuardedCall(*b, "Start", [b] { b->Start(); });
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    Behaviour* b = behaviours_[i];
    if (b && b->started_ && b->IsActiveAndEnabled()) GuardedCall(*b, "Update", [b] { b->Update(); });
  }
}

void Scene::RunLateUpdate() {
  if (lateOrderDirty_) {
    lateOrder_.clear();
    for (Behaviour* b : behaviours_)
      if (b) lateOrder_.push_back(b);
    std::stable_sort(lateOrder_.begin(), lateOrder_.end(),
                     [](const Behaviour* a, const Behaviour* b) { return a->lateOrder_ < b->lateOrder_; });
    lateOrderDirty_ = false;
  }
  // Only this function rebuilds the order, and destruction waits for the end of the frame, so
  // the list stays as it is while the hooks run (a behaviour added by one waits for the next
  // frame). The index and the size check keep even a re-entered late update in bounds.
  for (std::size_t i = 0; i < lateOrder_.size(); ++i) {
    Behaviour* b = lateOrder_[i];
    if (b->IsDestroying()) continue;  // still allocated until the end of the frame
    if (b->started_ && b->IsActiveAndEnabled()) GuardedCall(*b, "LateUpdate", [b] { b->LateUpdate(); });
  }
}

// Unlike Update, this also reaches active behaviours whose Start has not run yet.
void Scene::BroadcastPause(bool paused) {
  std::size_t count = behaviours_.size();
  for (std::size_t i = 0; i < count; ++i)
    if (Behaviour* b = behaviours_[i]; b && b->IsActiveAndEnabled())
      GuardedCall(*b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); });
}

void Scene::BroadcastFocus(bool focused) {
  std::size_t count = behaviours_.size();
  for (std::size_t i = 0; i < count; ++i)
    if (Behaviour* b = behaviours_[i]; b && b->IsActiveAndEnabled())
      GuardedCall(*b, "OnApplicationFocus", [b, focused] { b->OnApplicationFocus(focused); });
}

// The clock goes first because routine waits compare frame counts. Destruction goes last, so
// whatever a hook marks stays allocated through the steps before it.
void Scene::Step() {
  Time::BeginFrame();
  RunUpdate();
  RunRoutines();
  RunLateUpdate();
  RunEndOfFrameRoutines();
  DestroyPending();
}

// Routines.

RoutineHandle Scene::StartRoutine(Behaviour* owner, Routine routine) {
  if (!routine.Valid()) throw tiko::ArgumentError("The routine is empty.");
  if (owner->IsDestroying() || !owner->Owner().ActiveInHierarchy())
    throw tiko::InvalidOperation("A routine cannot start on \"" + owner->Name() + "\": the object is inactive.");
  // Release takes the coroutine from the parameter, whose destructor would otherwise destroy it on
  // return. The entry is stored before the first resume so that the body can already be found by
  // StopRoutines.
  Routine::Handle handle = routine.Release();
  auto state = handle.promise().state;
  routines_.push_back({owner, handle, state});
  std::size_t index = routines_.size() - 1;
  state->running = true;
  handle.resume();
  state->running = false;
  // The entry may have moved while the body ran (it may start routines itself).
  for (std::size_t i = routines_.size(); i-- > 0;)
    if (routines_[i].handle == handle) {
      index = i;
      break;
    }
  // A body that ended without awaiting, or stopped itself, is finished here; the copied state
  // still serves the returned handle.
  if (handle.done() || state->stopRequested) FinishRoutine(index);
  return RoutineHandle(state);
}

void Scene::FinishRoutine(std::size_t index) {
  RoutineEntry& entry = routines_[index];
  Routine::Handle handle = entry.handle;
  // Emptied before the coroutine is destroyed, so destructors that stop routines pass over this
  // entry. The entry itself stays until Compact, which keeps the indices of running loops valid.
  entry.handle = {};
  if (!handle) return;
  if (handle.done() && handle.promise().error && !entry.state->stopRequested) {
    try {
      std::rethrow_exception(handle.promise().error);
    } catch (const std::exception& error) {
      ReportGuardedFailure(*entry.owner, "a routine", error.what());
    } catch (...) {
      ReportGuardedFailure(*entry.owner, "a routine", "unknown exception");
    }
  }
  entry.state->finished = true;
  handle.destroy();
}

void Scene::StopRoutines(Behaviour* owner, const RoutineState* only) {
  // A null `only` stops all of the owner's routines. Indexing is used because destructors run by
  // FinishRoutine may make the vector grow.
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& entry = routines_[i];
    if (!entry.handle || entry.owner != owner) continue;
    if (only && entry.state.get() != only) continue;
    entry.state->stopRequested = true;
    // A routine that is running right now (it stopped itself) is finished when it suspends.
    if (!entry.state->running) FinishRoutine(i);
  }
}

void Scene::RunRoutineStep() {
  // Routines started during this step have already run to their first await and are not stepped
  // until the next one. Handle, state and owner are copied because the body may make routines_
  // reallocate.
  std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!routines_[i].handle || routines_[i].state->stopRequested) continue;
    Routine::Handle handle = routines_[i].handle;
    auto state = routines_[i].state;
    Behaviour* owner = routines_[i].owner;
    state->running = true;
    bool done = false;
    try {
      done = routine_detail::Step(handle);
    } catch (const std::exception& error) {
      // A predicate threw: the routine ends with it.
      ReportGuardedFailure(*owner, "a routine", error.what());
      // Exceptions from a coroutine body are kept in its promise, so this path serves those thrown
      // while checking a wait. The flag makes the line below finish the routine although it is not
      // done.
      state->stopRequested = true;
    }
    state->running = false;
    if (done || state->stopRequested) FinishRoutine(i);
  }
}

void Scene::RunRoutines() {
  routine_detail::SetEndOfFrame(false);
  RunRoutineStep();
}

void Scene::RunEndOfFrameRoutines() {
  routine_detail::SetEndOfFrame(true);
  RunRoutineStep();
  // Reset so that waits begun after this step do not count as begun at the end of a frame.
  routine_detail::SetEndOfFrame(false);
}

// Finished entries linger with an empty handle until Compact, so the vector's size would count too
// many.
std::size_t Scene::RunningRoutineCount() const {
  return static_cast<std::size_t>(std::count_if(routines_.begin(), routines_.end(),
                                                [](const RoutineEntry& e) { return static_cast<bool>(e.handle); }));
}

}  // namespace engine

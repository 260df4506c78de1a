#pragma once
// The scene: owns every object, keeps the behaviours in creation order and runs the engine-side
// steps of a frame (updates, routines, late updates, end of frame, deferred destruction). The
// app loop calls these steps in its frame order; tests may call Step() for a frame without
// rendering. Creating a scene makes it the current one until it is destroyed.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/Routine.h"

namespace engine {

class Camera;
class Renderer;

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene objects are created in; raises InvalidOperation when there is none.
  static Scene& Current();
  static Scene* CurrentOrNull();

  Object* CreateObject(std::string name, Object* parent = nullptr);
  const std::vector<Object*>& Roots() const { return roots_; }
  std::size_t ObjectCount() const { return objects_.size(); }
  // The first object with this name anywhere, depth first in root and child order, inactive ones
  // included.
  Object* Find(const std::string& name) const;
  // Every component of a type, in hierarchy order.
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> found;
    for (Object* root : roots_) {
      auto part = root->GetComponentsInChildren<T>(includeInactive);
      found.insert(found.end(), part.begin(), part.end());
    }
    return found;
  }

  // Frame steps, in frame order.
  void RunUpdate();
  void RunRoutines();
  void RunLateUpdate();
  void RunEndOfFrameRoutines();
  void DestroyPending();
  // One whole frame without rendering: begin the clock's frame, then every step above.
  void Step();

  void BroadcastPause(bool paused);
  void BroadcastFocus(bool focused);

  std::size_t RunningRoutineCount() const;
  // Renderers and cameras register themselves here.
  std::vector<Renderer*>& Renderers() { return renderers_; }
  std::vector<Camera*>& Cameras() { return cameras_; }

 private:
  friend class Object;
  friend class Behaviour;

  struct RoutineEntry {
    Behaviour* owner = nullptr;
    Routine::Handle handle;
    std::shared_ptr<RoutineState> state;
  };

  void Register(Behaviour* behaviour);
  void Activate(Behaviour* behaviour);
  void Deactivate(Behaviour* behaviour);
  void ComponentAdded(Component* component);
  void MarkForDestruction(Object* object);
  void MarkForDestruction(Component* component);
  void DestroyObjectNow(Object* object);
  void DestroyComponentNow(Component* component);
  void TearDown(Component* component);
  RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutines(Behaviour* owner, const RoutineState* only);
  void RunRoutineStep();
  void FinishRoutine(std::size_t index);
  void Compact();

  Scene* previous_ = nullptr;
  std::unordered_map<Object*, std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
  std::vector<Behaviour*> behaviours_;
  std::vector<Behaviour*> lateOrder_;
  bool lateOrderDirty_ = true;
  bool needsCompaction_ = false;
  std::uint64_t nextSequence_ = 1;
  std::vector<RoutineEntry> routines_;
  std::vector<Ref<Object>> pendingObjects_;
  std::vector<Ref<Component>> pendingComponents_;
  std::vector<Renderer*> renderers_;
  std::vector<Camera*> cameras_;
  bool tearingDown_ = false;
};

}  // namespace engine

#pragma once
// A component with an enabled flag and the lifecycle hooks that the frame loop calls:
//   Awake      once, when added to an active object, else at its object's first activation;
//   OnEnable   whenever it becomes enabled and active in the hierarchy;
//   Start      once, before its first Update;
//   Update, LateUpdate   every frame while enabled and active;
//   OnDisable  whenever it stops being enabled and active (also before OnDestroy);
//   OnDestroy  when it is destroyed, if it was ever awake;
//   OnApplicationPause, OnApplicationFocus   when the app pauses/resumes or gains/loses focus.
// Every hook is called guarded: an exception is logged with the component's name and the frame
// goes on. Routines started here run until they end, are stopped, or the object is deactivated
// or destroyed; disabling the behaviour alone keeps them running.

#include <cstddef>
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace engine {

class Behaviour : public Component {
 public:
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;

  // Runs the routine at once up to its first await, then once per frame. Raises InvalidOperation
  // when the object is not active in the hierarchy.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(const RoutineHandle& handle);
  void StopAllRoutines();

  // LateUpdate runs in ascending order of this value, creation order among equals; a late step
  // that reads what another writes gets a higher order.
  int LateOrder() const { return lateOrder_; }
  void SetLateOrder(int order);

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool paused) { (void)paused; }
  virtual void OnApplicationFocus(bool focused) { (void)focused; }

 private:
  friend class Scene;
  friend class Object;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
  bool wantsUpdate_ = true;
  int lateOrder_ = 0;
  std::uint64_t sequence_ = 0;  // creation order
  std::size_t slot_ = 0;        // place in the scene's update list
};

}  // namespace engine

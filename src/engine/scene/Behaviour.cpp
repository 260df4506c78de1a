/*
 * Switches a behaviour on and off, and hands its routines and late order to the scene of its
 * object.
 */
#include "engine/scene/Behaviour.h"

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {

bool Behaviour::IsActiveAndEnabled() const { return enabled_ && !IsDestroying() && Owner().ActiveInHierarchy(); }

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (IsDestroying() || !Owner().ActiveInHierarchy()) return;
  Scene& scene = Owner().OwnerScene();
  if (enabled) {
    scene.Activate(this);
  } else if (enabledCalled_) {
    // Cleared before the hook runs, so an OnDisable that switches the behaviour again is not
    // called twice for one OnEnable.
    enabledCalled_ = false;
    GuardedCall(*this, "OnDisable", [this] { OnDisable(); });
  }
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  return Owner().OwnerScene().StartRoutine(this, std::move(routine));
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
  // A handle without state is ignored: StopRoutines takes null to mean every routine of this
  // behaviour.
  if (handle.State()) Owner().OwnerScene().StopRoutines(this, handle.State().get());
}

void Behaviour::SetLateOrder(int order) {
  lateOrder_ = order;
  Owner().OwnerScene().lateOrderDirty_ = true;
}

void Behaviour::StopAllRoutines() { Owner().OwnerScene().StopRoutines(this, nullptr); }

}  // namespace engine

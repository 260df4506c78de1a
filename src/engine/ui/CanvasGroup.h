#pragma once
// Alpha, interactivity and pointer blocking for a whole subtree: the alpha multiplies every
// graphic below (nested groups multiply, unless one ignores its parents); a group that is not
// interactable disables the selectables below it; one that does not block raycasts lets pointers
// pass through everything below it.

#include "engine/scene/Behaviour.h"

namespace engine {

class CanvasGroup : public Behaviour {
 public:
  float Alpha() const { return alpha_; }
  void SetAlpha(float alpha);
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  bool BlocksRaycasts() const { return blocksRaycasts_; }
  void SetBlocksRaycasts(bool blocks);
  bool IgnoreParentGroups() const { return ignoreParentGroups_; }
  void SetIgnoreParentGroups(bool ignore);

  // Whether the groups above an object (itself included) let it be interacted with / hit.
  static bool AllowsInteraction(const Object& object);
  static bool AllowsRaycasts(const Object& object);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  float alpha_ = 1;
  bool interactable_ = true;
  bool blocksRaycasts_ = true;
  bool ignoreParentGroups_ = false;
};

}  // namespace engine

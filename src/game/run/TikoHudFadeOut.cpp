/*
 * Lowers the alpha of the HUD's canvas group and then deactivates the HUD, which in turn triggers
 * OnDisable to restore the group and remove the component.
 */
#include "game/run/TikoHudFadeOut.h"

#include <algorithm>

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "game/run/TikoFailureMotion.h"

namespace tiko {

void TikoHudFadeOut::Begin(engine::Object& hud, bool reduced) {
  if (reduced || !hud.ActiveInHierarchy()) {
    hud.SetActive(false);
    return;
  }
  hud.GetOrAddComponent<TikoHudFadeOut>();
}

void TikoHudFadeOut::Awake() {
  alpha = Owner().GetOrAddComponent<engine::CanvasGroup>();
  alpha->SetBlocksRaycasts(false);
}

void TikoHudFadeOut::Update() {
  age += std::min(engine::Time::UnscaledDelta(), MotionLanguage::MaxStep);
  alpha->SetAlpha(1 - FailureStep(age / Length));
  if (age >= Length) Owner().SetActive(false);
}

// Also covers a HUD that is hidden by other code mid-fade, so no partial alpha is left behind.
// Since the component goes too, the next Begin starts with age 0.
void TikoHudFadeOut::OnDisable() {
  if (alpha != nullptr) {
    alpha->SetAlpha(1);
    alpha->SetBlocksRaycasts(true);
  }
  engine::Object::Destroy(this);
}

}  // namespace tiko

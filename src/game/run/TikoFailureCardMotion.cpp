/*
 * Drives the card's position and alpha from one smoothstep, then disables itself. Awake hides the
 * card before its first step, and Start must record the resting position before Update offsets
 * from it.
 */
#include "game/run/TikoFailureCardMotion.h"

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "game/run/TikoFailureMotion.h"
#include "game/ui/TikoMenuMotion.h"

namespace tiko {

void TikoFailureCardMotion::Awake() {
  alpha = Owner().GetOrAddComponent<engine::CanvasGroup>();
  alpha->SetAlpha(0);
}

void TikoFailureCardMotion::Start() {
  rest = engine::RectTransform::Of(Owner())->AnchoredPosition();
  if (auto* motion = Owner().GetComponent<TikoMenuMotion>()) motion->fade = nullptr;
}

void TikoFailureCardMotion::Update() {
  age += engine::Time::UnscaledDelta();
  float a = std::clamp(age / Length, 0.0f, 1.0f);
  float b = FailureStep(a);
  alpha->SetAlpha(b);
  // The offset starts at −28 and ends at 0; halfway through, b is 0.5 and it is −14. With reduced
  // set, only the fade remains.
  float drop = reduced ? 0 : (1 - b) * -Rise;
  engine::RectTransform::Of(Owner())->SetAnchoredPosition({rest.x, rest.y + drop});
  if (a >= 1) SetEnabled(false);
}

}  // namespace tiko

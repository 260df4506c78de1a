/*
 * Drives one shared opacity for a group of captions from two inputs, the drag distance and the
 * time since the last reveal, and writes it to each group whenever either changes.
 */
#include "game/library/TikoHeroCaptionMotion.h"

#include <algorithm>
#include <cmath>

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace tiko {

void TikoHeroCaptionMotion::Configure(const std::vector<engine::RectTransform*>& items) {
  groups.clear();
  for (engine::RectTransform* item : items)
    if (item != nullptr) groups.push_back(item->Owner().GetOrAddComponent<engine::CanvasGroup>());
  Apply();
}

void TikoHeroCaptionMotion::Travel(float progress) {
  // The direction of the drag does not matter: -0.5 and 0.5 both give 1 - 0.68 * 0.5 = 0.66 once
  // the reveal is over.
  travel = std::min(std::abs(progress), 1.0f);
  Apply();
}

void TikoHeroCaptionMotion::Reveal() {
  age = 0;
  Apply();
}

void TikoHeroCaptionMotion::Update() {
  // The age starts at 1, past the reveal time, so nothing animates until Reveal sets it to 0.
  if (age >= RevealSeconds) return;
  age += engine::Time::UnscaledDelta();
  Apply();
}

void TikoHeroCaptionMotion::Apply() {
  // A full card's drag leaves a third of the words; a new song settles in over the reveal.
  Opacity = Reduced ? 1 : (1 - 0.68f * travel) * MotionLanguage::Settle(age / RevealSeconds);
  for (engine::CanvasGroup* group : groups) group->SetAlpha(Opacity);
}

}  // namespace tiko

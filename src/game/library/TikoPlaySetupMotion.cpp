/*
 * Runs the fade and slide from one unscaled clock, age, which opening and closing share. Dismiss
 * rewinds that clock and turns the direction round, and Update destroys the owner once the closing
 * blend reaches 1. A second behaviour lifts a label's font size to a floor in LateUpdate.
 */
#include "game/library/TikoPlaySetupMotion.h"

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/LateOrder.h"

namespace tiko {

namespace {
constexpr float kOverlaySeconds = 0.12f;
constexpr float kSheetDelay = 0.05f;
constexpr float kSheetSeconds = 0.17f;
}  // namespace

void TikoPlaySetupMotion::Update() {
  age = MotionLanguage::Advance(age, engine::Time::UnscaledDelta());
  float b = reduced ? 1.0f : MotionLanguage::Blend(age / kOverlaySeconds);
  // Scaling by exitFrom lets a close interrupt the fade-in without a jump: from 0.4 the alpha is
  // 0.4 at b = 0 and 0.2 at b = 0.5.
  if (group != nullptr) group->SetAlpha(closing ? (1 - b) * exitFrom : b);
  if (closing) {
    if (sheet != nullptr) sheet->SetAnchoredPosition({0, -10 * b});
    if (b >= 1) engine::Object::Destroy(&Owner());
    return;
  }
  if (sheet == nullptr) return;
  float c = reduced ? 1.0f : MotionLanguage::Blend((age - kSheetDelay) / kSheetSeconds);
  if (sheetGroup == nullptr) sheetGroup = sheet->Owner().AddComponent<engine::CanvasGroup>();
  sheetGroup->SetAlpha(c);
  sheet->SetAnchoredPosition({0, 12 * (1 - c)});
}

void TikoPlaySetupMotion::Dismiss() {
  closing = true;
  age = 0;
  exitFrom = group != nullptr ? group->Alpha() : 1;
  if (group != nullptr) group->SetBlocksRaycasts(false);
}

void TikoHomePlayCaption::Awake() { SetLateOrder(LateOrder::HeroMotion); }

void TikoHomePlayCaption::LateUpdate() {
  static constexpr int kFloor = 26;
  if (label != nullptr && label->FontSize() < kFloor) label->SetFontSize(kFloor);
}

}  // namespace tiko

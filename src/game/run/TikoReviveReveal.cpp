/*
 * Poses the elements of the revive page from a single age. Begin stores the targets and either
 * jumps to Finish or hides the groups and poses age 0; Update then advances the age and calls
 * Apply until Length is reached. Finish sets the end values directly. Null targets are skipped.
 */
#include "game/run/TikoReviveReveal.h"

#include <algorithm>

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/run/TikoFailureMotion.h"
#include "game/run/TikoRecordView.h"

namespace tiko {
namespace {

constexpr float kBlurGrey = 0.34f;

void SetAlpha(engine::CanvasGroup* group, float alpha) {
  if (group != nullptr) group->SetAlpha(alpha);
}

}  // namespace

void TikoReviveReveal::Begin(engine::RawImage* blurImage, TikoRecordView* recordView, engine::CanvasGroup* headingGroup,
                             engine::CanvasGroup* percentGroup, engine::CanvasGroup* controlsGroup, float runProgress,
                             bool softly) {
  blur = blurImage;
  record = recordView;
  heading = headingGroup;
  percent = percentGroup;
  controls = controlsGroup;
  progress = runProgress;
  soft = softly;
  age = 0;
  done = false;
  if (!soft) {
    Finish();
    return;
  }
  SetAlpha(heading, 0);
  SetAlpha(percent, 0);
  SetAlpha(controls, 0);
  // The controls take no touches while they fade in. Only Finish turns them on again, so each way
  // out of the reveal must pass through it.
  if (controls != nullptr) controls->SetBlocksRaycasts(false);
  Apply(0);
}

void TikoReviveReveal::Apply(float at) {
  // Maps the window a..b of the age to 0..1 before the easing: S(0.4, 0.8) at 0.6 passes 0.5 on.
  // The floor keeps a window without length from dividing by zero.
  auto S = [at](float a, float b) { return FailureStep((at - a) / std::max(0.001f, b - a)); };
  if (blur != nullptr) blur->SetColor({kBlurGrey, kBlurGrey, kBlurGrey, S(0, 0.35f)});
  if (record != nullptr) {
    float r = S(0, 0.28f);
    record->SetAlpha(r);
    record->SetFlash(1 - S(0.04f, 0.5f));
    record->SetSpin((1 - r) * 70);
    float scale = 0.86f + 0.14f * r;
    record->Owner().SetLocalScale({scale, scale, 1});
    record->SetShown(progress * S(0.22f, 0.78f));
  }
  SetAlpha(heading, S(0.18f, 0.48f));
  SetAlpha(percent, S(0.62f, 0.9f));
  SetAlpha(controls, S(0.4f, 0.8f));
}

void TikoReviveReveal::Finish() {
  done = true;
  if (blur != nullptr) blur->SetColor({kBlurGrey, kBlurGrey, kBlurGrey, 1});
  if (record != nullptr) {
    record->SetAlpha(1);
    record->SetFlash(0);
    record->SetShown(progress);
    record->SetSpin(0);
    record->Owner().SetLocalScale({1, 1, 1});
  }
  SetAlpha(heading, 1);
  SetAlpha(percent, 1);
  SetAlpha(controls, 1);
  if (controls != nullptr) controls->SetBlocksRaycasts(true);
}

void TikoReviveReveal::Update() {
  if (done) return;
  // A long frame counts as MaxStep at most, so a hitch stretches the reveal instead of skipping
  // part of it.
  age += std::min(engine::Time::UnscaledDelta(), MotionLanguage::MaxStep);
  if (age >= Length) {
    Finish();
    return;
  }
  Apply(age);
}

}  // namespace tiko

/*
 * Turns elapsed unscaled time into alpha, position, scale and edge light, frame by frame. Each
 * component takes its start values in Start, Awake or OnEnable, and its Update derives the pose
 * from an age or a timestamp. Pointer and submit events in the menu motion only set flags and
 * times; its Update reads them and does the drawing work. Pages hand over to each other through
 * two statics, ShellBuiltAt and lastX, which outlive the objects of a single page.
 */
#include "game/ui/TikoMenuMotion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Accepting null matters: a row that skipped its fade has no group when OnDisable applies full
// alpha.
void SetAlpha(engine::CanvasGroup* group, float alpha) {
  if (group != nullptr && group->Alpha() != alpha) group->SetAlpha(alpha);
}

void Move(engine::RectTransform* rect, engine::Vector2 at) {
  if (rect != nullptr && rect->AnchoredPosition() != at) rect->SetAnchoredPosition(at);
}

}  // namespace

// ---- Row reveal ----

void TikoRowReveal::Apply(float t) { SetAlpha(fade, t); }

void TikoRowReveal::Start() {
  // Only rows that start within 0.45 s of a page build fade in; later ones keep their look.
  if (reduced || engine::Time::UnscaledTime() - ShellBuiltAt > 0.45f) {
    done = true;
    return;
  }
  // Row 3 waits 0.135 s; from row 7 on all wait 0.315 s, so a long list doesn't keep its end
  // hidden.
  delay = static_cast<float>(std::min(Owner().SiblingIndex(), 7)) * 0.045f;
  age = 0;
  fade = Owner().GetOrAddComponent<engine::CanvasGroup>();
  Apply(0);
}

void TikoRowReveal::Update() {
  if (done) return;
  age = MotionLanguage::Advance(age, engine::Time::UnscaledDelta());
  float alpha = MotionLanguage::Settle((age - delay) / MotionLanguage::Enter);
  if (alpha >= 1) {
    alpha = 1;
    done = true;
  }
  Apply(alpha);
}

// A row switched off in mid-fade is left fully visible and doesn't fade again when it comes back.
void TikoRowReveal::OnDisable() {
  Apply(1);
  done = true;
}

// ---- Navigation indicator ----

void TikoNavIndicator::Place(float x) {
  engine::Vector3 p = Owner().Position();
  Owner().SetPosition({x, p.y, p.z});
}

void TikoNavIndicator::Start() {
  // The target must be read before Place(lastX) moves the object away from it.
  toX = Owner().Position().x;
  if (!reduced && !std::isnan(lastX) && std::abs(lastX - toX) > 0.5f) {
    fromX = lastX;
    age = 0;
    moving = true;
    Place(lastX);
  }
  // This stores the target and not the current place, so the next indicator starts from the tab
  // even if this slide is cut short. lastX is NaN before the first indicator, which therefore
  // doesn't slide.
  lastX = toX;
}

void TikoNavIndicator::Update() {
  if (!moving) return;
  age = MotionLanguage::Advance(age, engine::Time::UnscaledDelta());
  float a = MotionLanguage::Settle(age / 0.28f);
  Place(fromX + a * (toX - fromX));
  if (a >= 1) moving = false;
}

// ---- Menu motion ----

bool TikoMenuMotion::Available() const {
  return button == nullptr || (button->IsActiveAndEnabled() && button->IsInteractable());
}

void TikoMenuMotion::Awake() {
  button = Owner().GetComponent<engine::Button>();
  rect = engine::RectTransform::Of(Owner());
  edge = Owner().GetComponentInChildren<TikoPanelFinish>(true);
}

void TikoMenuMotion::Start() {
  // An edge added after the motion (an icon button's) is found here.
  edge = Owner().GetComponentInChildren<TikoPanelFinish>(true);
}

// Clearing placed makes Entrance read the resting position afresh after each enable.
void TikoMenuMotion::OnEnable() {
  held = placed = false;
  born = engine::Time::UnscaledTime();
  press = velocity = fadeAge = 0;
}

void TikoMenuMotion::OnDisable() {
  held = false;
  press = velocity = 0;
  confirmedAt = -100;
  // Until Entrance has run, resting holds no measured position, so it must not be written back.
  if (placed) Move(rect, resting);
  Scale(1);
  if (edge != nullptr) edge->Rest();
}

// Starts 8 units lower in y and rises: at a = 0.25 the offset is 6. The resting position is taken
// before the first move, or the offset would be counted into it. This keeps running after the
// entrance, so a position set from elsewhere is pulled back to resting.
void TikoMenuMotion::Entrance(float dt) {
  if (fade == nullptr) return;
  if (!placed) {
    resting = rect->AnchoredPosition();
    placed = true;
  }
  fadeAge = MotionLanguage::Advance(fadeAge, dt);
  float a = reduced ? 1.0f : MotionLanguage::Settle(fadeAge / MotionLanguage::Enter);
  SetAlpha(fade, a);
  float d = reduced ? 0.0f : (1 - a) * 8;
  Move(rect, {resting.x, resting.y - d});
}

// Advances the spring towards held or released and returns the seconds since the last release. The
// step is capped at 0.05 s so that a long frame can't make the press jump.
float TikoMenuMotion::PressStep(float now, float dt) {
  if (reduced) {
    press = 0;
    return 0;
  }
  float smooth = held ? MotionLanguage::Press : MotionLanguage::Release;
  press = engine::Mathf::SmoothDamp(press, held ? 1.0f : 0.0f, velocity, smooth, 20, std::min(dt, 0.05f));
  return Available() ? std::max(0.0f, now - releaseAt) : 0.0f;
}

void TikoMenuMotion::Scale(float value) {
  engine::Vector3 scale{value, value, value};
  if (Owner().LocalScale() != scale) Owner().SetLocalScale(scale);
}

void TikoMenuMotion::DriveEdge(float bump, float now) {
  if (edge == nullptr) return;
  // A full press without a bump lights the edge to 0.7; the release bump can take it up to 1.
  edge->SetInteraction(Available() ? std::clamp(bump * 60 + press * 0.7f, 0.0f, 1.0f) : 0.0f);
  float since = now - confirmedAt;
  bool flashing = !reduced && since <= MotionLanguage::Confirmation;
  // Half a sine wave: dark at both ends and brightest halfway through the confirmation time.
  edge->SetConfirmation(flashing ? std::sin(kPi * std::clamp(since / MotionLanguage::Confirmation, 0.0f, 1.0f)) : 0.0f);
}

void TikoMenuMotion::Update() {
  float now = engine::Time::UnscaledTime(), dt = engine::Time::UnscaledDelta();
  Entrance(dt);
  // A button that becomes unavailable under the finger lets go here, before the press is advanced.
  if (!Available()) held = false;
  float s = PressStep(now, dt);
  float bump = s > 0.24f || reduced ? 0.0f : MotionLanguage::Contact(s);
  // A full press shrinks to 0.974, and the bump counts only in the first 0.24 s after release. A
  // cover adds 0 to 0.018 on top, so breathing alone doesn't take it below its normal size.
  float scale = 1 - 0.026f * press + bump;
  if (cover && !reduced) scale += (std::sin((now - born) * 0.65f) + 1) * 0.009f;
  Scale(scale);
  DriveEdge(bump, now);
}

void TikoMenuMotion::ReactIcons() {
  for (TikoGlyph* glyph : Owner().GetComponentsInChildren<TikoGlyph>()) {
    if (!glyph->IsActiveAndEnabled()) continue;
    glyph->Reduced = reduced;
    glyph->React();
  }
}

void TikoMenuMotion::OnPointerDown(engine::PointerEventData& e) {
  if (!Available()) return;
  held = true;
  pointer = e.pointerId;
}

void TikoMenuMotion::OnPointerUp(engine::PointerEventData& e) {
  // A second finger's release must not end the press of the finger that holds the button.
  if (e.pointerId != pointer) return;
  // A release that ends a drag gives no bump and no icon reaction.
  if (held && !e.dragging) {
    releaseAt = engine::Time::UnscaledTime();
    ReactIcons();
  }
  held = false;
}

void TikoMenuMotion::OnPointerExit(engine::PointerEventData& e) {
  if (e.pointerId == pointer) held = false;
}

void TikoMenuMotion::OnSubmit() {
  if (!Available()) return;
  releaseAt = engine::Time::UnscaledTime();
  ReactIcons();
}

void TikoMenuMotion::Confirm() {
  confirmedAt = engine::Time::UnscaledTime();
  ReactIcons();
}

// ---- Sheet reveal ----

void TikoSheetReveal::Awake() {
  group = Owner().GetOrAddComponent<engine::CanvasGroup>();
  // Hidden at once, so the sheet can't show at full strength before its first Update.
  group->SetAlpha(0);
  rect = engine::RectTransform::Of(Owner());
}

void TikoSheetReveal::Start() { rest = rect->AnchoredPosition(); }

void TikoSheetReveal::Update() {
  age += engine::Time::UnscaledDelta();
  float t = std::clamp(age / 0.34f, 0.0f, 1.0f);
  // Cubic ease-out: at half time a = 0.875, which leaves the sheet 2.25 units low at scale
  // 0.99875. The component switches itself off once a reaches 1.
  float a = reduced ? 1.0f : 1 - (1 - t) * (1 - t) * (1 - t);
  SetAlpha(group, a);
  Move(rect, {rest.x, rest.y - (1 - a) * 18});
  float scale = 0.99f + 0.01f * a;
  Owner().SetLocalScale({scale, scale, scale});
  if (a >= 1) SetEnabled(false);
}

}  // namespace tiko

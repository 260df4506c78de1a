/*
 * Tracks pointer and selection flags, derives one state from them and fades the target graphic's
 * tint towards that state's colour. The state is worked out afresh on every Update, so a change in
 * interactability shows without any notification. Button and Toggle build on this: clicks and
 * submits pass the same checks before they raise their events.
 */
#include "engine/ui/Selectable.h"

#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace engine {

bool Selectable::IsInteractable() const { return interactable_ && CanvasGroup::AllowsInteraction(Owner()); }

SelectionState Selectable::CurrentState() const {
  // The order is the priority: disabled hides everything else, and a pressed control stays pressed
  // in looks even when the pointer has left it.
  if (!IsInteractable()) return SelectionState::Disabled;
  if (pointerDown_) return SelectionState::Pressed;
  if (pointerInside_) return SelectionState::Highlighted;
  if (selected_) return SelectionState::Selected;
  return SelectionState::Normal;
}

void Selectable::Awake() {
  // A target assigned beforehand wins over the graphic on the same object.
  if (!target_) target_ = Owner().GetComponent<Graphic>();
}

void Selectable::OnEnable() { ApplyTint(true); }

void Selectable::OnDisable() {
  // Cleared here so that a control disabled under the pointer does not come back looking pressed
  // or highlighted.
  pointerDown_ = pointerInside_ = false;
  if (Graphic* g = target_.Get(); g != nullptr && hasTint_) g->SetTint(Color::White());
}

void Selectable::Update() { ApplyTint(false); }

void Selectable::ApplyTint(bool instant) {
  Graphic* g = target_.Get();
  if (g == nullptr || transition != Transition::ColorTint) return;
  Color goal;
  switch (CurrentState()) {
    case SelectionState::Normal:
      goal = colors.normalColor;
      break;
    case SelectionState::Highlighted:
      goal = colors.highlightedColor;
      break;
    case SelectionState::Pressed:
      goal = colors.pressedColor;
      break;
    case SelectionState::Selected:
      goal = colors.selectedColor;
      break;
    case SelectionState::Disabled:
      goal = colors.disabledColor;
      break;
  }
  goal = goal * colors.colorMultiplier;
  // The first tint and the one on enabling are set at once; the fade time is put at its end so
  // that no fade follows.
  if (!hasTint_ || instant || colors.fadeDuration <= 0) {
    hasTint_ = true;
    fadeFrom_ = fadeTo_ = goal;
    fadeTime_ = colors.fadeDuration;
    g->SetTint(goal);
    return;
  }
  if (goal != fadeTo_) {
    // Starts from the tint now shown, so a fade interrupted halfway turns without a jump.
    fadeFrom_ = g->Tint();
    fadeTo_ = goal;
    fadeTime_ = 0;
  }
  if (fadeTime_ < colors.fadeDuration) {
    // With a duration of 0.1 and frames of 0.025 seconds the first step is a quarter of the way.
    // Once the time is used up, the branch below sets the exact goal.
    fadeTime_ += Time::UnscaledDelta();
    g->SetTint(Color::Lerp(fadeFrom_, fadeTo_, fadeTime_ / colors.fadeDuration));
  } else {
    g->SetTint(fadeTo_);
  }
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (IsInteractable()) pointerDown_ = true;
}
// Not tied to interactability, so a control disabled during a press is still released.
void Selectable::OnPointerUp(PointerEventData&) { pointerDown_ = false; }
void Selectable::OnPointerEnter(PointerEventData&) { pointerInside_ = true; }
void Selectable::OnPointerExit(PointerEventData&) { pointerInside_ = false; }

void Button::Press() {
  if (!IsActiveAndEnabled() || !IsInteractable()) return;
  GuardedCall(*this, "button click", [&] { onClick.Raise(); });
}

void Button::OnPointerClick(PointerEventData&) { Press(); }
void Button::OnSubmit() { Press(); }

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  // The state and the graphic change before the event, so listeners see the toggle as it now is.
  SetIsOnWithoutNotify(on);
  GuardedCall(*this, "toggle change", [&] { onValueChanged.Raise(on); });
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  Show();
}

void Toggle::Show() {
  if (graphic != nullptr) graphic->SetEnabled(isOn_);
}

void Toggle::OnEnable() {
  Selectable::OnEnable();
  Show();
}

void Toggle::OnPointerClick(PointerEventData&) { OnSubmit(); }

void Toggle::OnSubmit() {
  // Only user input is checked here; code calling SetIsOn can switch a toggle that is not
  // interactable.
  if (IsActiveAndEnabled() && IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace engine

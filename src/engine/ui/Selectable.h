#pragma once
// The base of interactive elements: interactable (also switched off by a canvas group above),
// and a colour-tint transition of its target graphic by state (normal, highlighted while a
// pointer is over it, pressed, selected, disabled), times a multiplier, faded over a time in
// unscaled seconds. The tint multiplies the graphic's colour without changing it.

#include "base/Event.h"
#include "engine/math/Color.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/Graphic.h"

namespace engine {

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1};
  Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1};
  Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
  float colorMultiplier = 1;
  float fadeDuration = 0.1f;
};

enum class Transition { None, ColorTint };
enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

class Selectable : public Behaviour,
                   public PointerDownHandler,
                   public PointerUpHandler,
                   public PointerEnterHandler,
                   public PointerExitHandler,
                   public SelectHandler,
                   public DeselectHandler {
 public:
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  // Own flag and every canvas group above.
  bool IsInteractable() const;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Graphic* TargetGraphic() const { return target_.Get(); }
  void SetTargetGraphic(Graphic* graphic) { target_ = graphic; }
  SelectionState CurrentState() const;

  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;
  void OnPointerEnter(PointerEventData& e) override;
  void OnPointerExit(PointerEventData& e) override;
  void OnSelect() override { selected_ = true; }
  void OnDeselect() override { selected_ = false; }

 protected:
  void Awake() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ApplyTint(bool instant);
  bool interactable_ = true;
  Ref<Graphic> target_;
  bool pointerDown_ = false, pointerInside_ = false, selected_ = false;
  Color fadeFrom_ = Color::White(), fadeTo_ = Color::White();
  float fadeTime_ = 0;
  bool hasTint_ = false;
};

// Raises onClick for a click or submit while interactable. The click is consumed here.
class Button : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  tiko::Event<> onClick;
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit() override;

 private:
  void Press();
};

// On or off, flipped by a click or submit; the graphic (a check mark) shows only when on.
class Toggle : public Selectable, public PointerClickHandler, public SubmitHandler {
 public:
  tiko::Event<bool> onValueChanged;
  Graphic* graphic = nullptr;
  bool IsOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);
  void OnPointerClick(PointerEventData& e) override;
  void OnSubmit() override;

 protected:
  void OnEnable() override;

 private:
  void Show();
  bool isOn_ = false;
};

}  // namespace engine

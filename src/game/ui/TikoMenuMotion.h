#pragma once
// Menu motion on unscaled time: rows of a new page fade in as a cascade, the navigation highlight
// slides from the previous tab, buttons and covers react to presses (shrink, release bump, edge
// glow, confirm flash, entrance, breathing), sheets come in once. Every component has a `reduced`
// flag that makes it jump to its end state.

#include <cmath>
#include <limits>

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/EventHandlers.h"

namespace engine {
class Button;
class CanvasGroup;
class RectTransform;
}  // namespace engine

namespace tiko {

class TikoPanelFinish;

class TikoRowReveal : public engine::Behaviour {
 public:
  bool reduced = false;
  engine::CanvasGroup* fade = nullptr;
  float delay = 0, age = 0;
  bool done = false;
  // Unscaled time of the last page build; -10 makes restored lists appear without fading.
  static inline float ShellBuiltAt = -10;

  void Apply(float t);

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;
};

class TikoNavIndicator : public engine::Behaviour {
 public:
  bool reduced = false;
  float fromX = 0, toX = 0, age = 0;
  bool moving = false;
  static inline float lastX = std::numeric_limits<float>::quiet_NaN();

  void Place(float x);

 protected:
  void Start() override;
  void Update() override;
};

class TikoMenuMotion : public engine::Behaviour,
                       public engine::PointerDownHandler,
                       public engine::PointerUpHandler,
                       public engine::PointerExitHandler,
                       public engine::SubmitHandler {
 public:
  bool cover = false;
  bool reduced = false;
  engine::CanvasGroup* fade = nullptr;
  float born = 0, fadeAge = 0, press = 0, velocity = 0, releaseAt = -100, confirmedAt = -100;
  bool held = false, placed = false;
  int pointer = 0;
  engine::Button* button = nullptr;
  engine::RectTransform* rect = nullptr;
  engine::Vector2 resting;
  TikoPanelFinish* edge = nullptr;

  void Confirm();
  void ReactIcons();
  bool Available() const;

  void OnPointerDown(engine::PointerEventData& e) override;
  void OnPointerUp(engine::PointerEventData& e) override;
  void OnPointerExit(engine::PointerEventData& e) override;
  void OnSubmit() override;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Entrance(float dt);
  float PressStep(float now, float dt);
  void Scale(float value);
  void DriveEdge(float bump, float now);
};

class TikoSheetReveal : public engine::Behaviour {
 public:
  bool reduced = false;
  engine::CanvasGroup* group = nullptr;
  engine::RectTransform* rect = nullptr;
  engine::Vector2 rest;
  float age = 0;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
};

}  // namespace tiko

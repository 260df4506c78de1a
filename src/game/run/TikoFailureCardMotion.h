#pragma once
// The failed-run result rising 28 canvas units into place while it fades in over 0.52 s; it takes
// the page's fade from the menu motion so that only this motion fades the page.

#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
}

namespace tiko {

class TikoFailureCardMotion : public engine::Behaviour {
 public:
  static constexpr float Length = 0.52f;
  static constexpr float Rise = 28;
  bool reduced = false;
  engine::Vector2 rest;
  float age = 0;
  engine::CanvasGroup* alpha = nullptr;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
};

}  // namespace tiko

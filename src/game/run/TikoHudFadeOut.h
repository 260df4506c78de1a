#pragma once
// The in-run HUD fading out on unscaled time when the missed card gathers or the revive page opens
// softly. Deactivating the HUD ends it: it then gives the HUD back whole (alpha 1, catching
// touches) and removes itself, so the HUD shows complete the next time.

#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class Object;
}  // namespace engine

namespace tiko {

class TikoHudFadeOut : public engine::Behaviour {
 public:
  static constexpr float Length = 0.3f;
  engine::CanvasGroup* alpha = nullptr;
  float age = 0;

  // With reduced effects or a hidden HUD the HUD is just hidden; a fade already running is kept.
  static void Begin(engine::Object& hud, bool reduced);

 protected:
  void Awake() override;
  void Update() override;
  void OnDisable() override;
};

}  // namespace tiko

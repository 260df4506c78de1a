#pragma once
// The play setup sheet's motion: the overlay fades in while the sheet rises into place, and the
// close fades the overlay out, lowers the sheet and then removes the overlay; and the hero play
// caption's floor, which keeps a caption that another writer shrank legible.

#include "engine/scene/Behaviour.h"

namespace engine {
class CanvasGroup;
class RectTransform;
class Text;
}  // namespace engine

namespace tiko {

class TikoPlaySetupMotion : public engine::Behaviour {
 public:
  engine::CanvasGroup* group = nullptr;
  engine::RectTransform* sheet = nullptr;
  bool reduced = false;
  float age = 0;
  bool closing = false;
  float exitFrom = 1;
  engine::CanvasGroup* sheetGroup = nullptr;

  void Update() override;
  // Starts the close from the overlay's current opacity; the overlay takes no touches from now.
  void Dismiss();
};

class TikoHomePlayCaption : public engine::Behaviour {
 public:
  engine::Text* label = nullptr;

 protected:
  void Awake() override;
  void LateUpdate() override;
};

}  // namespace tiko

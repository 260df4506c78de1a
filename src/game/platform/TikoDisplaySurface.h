#pragma once
// Watches the screen size, focus and resume, and locks the screen orientation to the device's
// natural one: portrait on a display taller than wide in its natural rotation, landscape on one
// wider than tall. The display is read only when a decision is due (two frames after a size
// change, three after focus gain or resume).

#include <cstdint>

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoDisplaySurface : public engine::Behaviour {
 public:
  static constexpr std::int32_t Portrait = 1, LandscapeLeft = 3;
  std::int32_t width = 0, height = 0, pending = 3, applied = 0;

  // The natural orientation of a display read in a rotation (0..3) at a size.
  static std::int32_t Desired(std::int32_t naturalWidth, std::int32_t naturalHeight, std::int32_t rotation);

 protected:
  void Awake() override;
  void LateUpdate() override;
  void OnApplicationFocus(bool focused) override {
    if (focused) pending = 3;
  }
  void OnApplicationPause(bool paused) override {
    if (!paused) pending = 3;
  }

 private:
  void Decide();
};

}  // namespace tiko

#pragma once
// The in-engine boot screen: a full-screen overlay with its own camera showing a dark page with a
// warm glow, the golden V mark and the wordmark, from the first frame until start-up has
// finished, then faded out (opaque for 0.1 s, fading over 0.4 s, gone after 0.5 s).

#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Camera;
class CanvasGroup;
class Graphic;
class Object;
class Texture2D;
}  // namespace engine

namespace tiko {

class TikoBootScreen : public engine::Behaviour {
 public:
  static constexpr engine::Color Background{6 / 255.0f, 8 / 255.0f, 9 / 255.0f, 1};

  static TikoBootScreen* Show();
  static std::shared_ptr<engine::Texture2D> GlowTexture();

  void Leave();
  void HideNow();
  float Age() const { return age; }
  engine::CanvasGroup* Group() const { return group; }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  template <class G>
  G* Part(const std::string& name, engine::Vector2 min, engine::Vector2 max, engine::Vector2 position,
          engine::Vector2 size);
  void Build();

  engine::Camera* view = nullptr;
  engine::CanvasGroup* group = nullptr;
  std::shared_ptr<engine::Texture2D> glow;
  float age = -1;
};

}  // namespace tiko

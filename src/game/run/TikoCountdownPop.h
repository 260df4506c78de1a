#pragma once
// The count-in and resume count-down digit: big, gold, outlined, on a warm halo, and popping from
// 1.45 × down to its size each time the shown text changes. It runs as a late step, after every
// update has written the text, on unscaled time.

#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {
class Font;
class Text;
}  // namespace engine

namespace tiko {

class TikoGlowDisc;

class TikoCountdownPop : public engine::Behaviour {
 public:
  static constexpr int FontSize = 150;
  static constexpr float PopSeconds = 0.24f;

  engine::Text* digit = nullptr;
  TikoGlowDisc* halo = nullptr;
  std::string shown;
  float age = 10;
  bool Reduced = false;

  // Dresses the text as the count-down digit, puts the halo just behind it and adds the pop.
  static TikoCountdownPop* Attach(engine::Text& text, std::shared_ptr<engine::Font> bold);

 protected:
  void LateUpdate() override;
  void OnDisable() override;
};

}  // namespace tiko

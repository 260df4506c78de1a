#pragma once
// The large gold numerals of the combo moment, drawn from a shared digit atlas with a gold shader
// whose sheen sweeps across the row. Missing or broken assets are reported once per app run; the
// numerals then draw nothing, so the moment still shows its caption.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/art/DigitAtlas.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Material;
class Texture2D;
}  // namespace engine

namespace tiko {

class TikoComboDigits : public engine::Graphic {
 public:
  using Glyph = DigitGlyph;
  using Atlas = DigitAtlasLayout;

  int Number() const { return number; }
  const std::string& Digits() const { return digits; }
  // Clamped to 0..9999; redraws only when the shown number changes.
  void SetNumber(int value);
  // The sheen position for the moment's age: across the row between 0.2 and 0.7 s.
  void SetSheen(float age);
  static float SweepFor(float age);
  std::shared_ptr<engine::Texture> MainTexture() const override;
  // Whether the shared atlas loaded; false also before the first instance woke.
  static bool AtlasReady();
  // Forgets the shared atlas (tests that swap the assets folder).
  static void ResetAtlas();

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;

 private:
  std::shared_ptr<engine::Material> goldMaterial;
  std::string digits = "100";
  int number = 100;
};

}  // namespace tiko

#pragma once
// The large gold numerals of the combo moment, drawn from a shared digit atlas with a gold shader
// whose sheen sweeps across the row. Missing or broken assets are reported once per app run; the
// numerals then draw nothing, so the moment still shows its caption.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {
class Material;
class Texture2D;
}  // namespace engine

namespace tiko {

class TikoComboDigits : public engine::Graphic {
 public:
  struct Glyph {
    std::int32_t digit = 0;
    float u = 0, v = 0, w = 0, h = 0, aspect = 1;
    template <class F>
    void Fields(F& f) {
      f("digit", digit);
      f("u", u);
      f("v", v);
      f("w", w);
      f("h", h);
      f("aspect", aspect);
    }
  };
  struct Atlas {
    std::int32_t schema = 0;
    std::vector<Glyph> glyphs;
    template <class F>
    void Fields(F& f) {
      f("schema", schema);
      f("glyphs", glyphs);
    }
  };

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

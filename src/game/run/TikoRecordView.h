#pragma once
// A failed run shown as a vinyl record: the cover on the round label, a dark disc with a turning
// seam, and a ring around it with a gold arc up to the failure point, a gold pointer at the
// previous best reach and a red diamond at the miss, with the miss time beside it. The failure
// and revive motions drive its arc, spin, seam, opacity and flash.

#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Behaviour.h"
#include "engine/ui/Graphic.h"

namespace engine {
class CanvasGroup;
class Font;
class RawImage;
class RectTransform;
class Text;
class Texture;
}  // namespace engine

namespace tiko {

class TikoGlowDisc;

class TikoRecordRing : public engine::Graphic {
 public:
  static constexpr float RingRadius = 1.0806452f;
  static constexpr engine::Color Track{0.18f, 0.141f, 0.102f, 1};
  static constexpr engine::Color TickOff{0.275f, 0.22f, 0.157f, 1};
  static constexpr engine::Color TickOn{0.588f, 0.455f, 0.259f, 1};
  static constexpr engine::Color GoldTop{0.953f, 0.8f, 0.471f, 1};
  static constexpr engine::Color Miss{1, 0.478f, 0.29f, 1};
  static constexpr engine::Color Ink{0.157f, 0.04f, 0.016f, 1};

  float Progress = 0;
  float Shown = 0;
  float Best = 0;

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TikoRecordView : public engine::Behaviour {
 public:
  static constexpr float DiscRadius = 0.4808f;
  static constexpr float LabelRadius = 0.307712f;
  static constexpr engine::Color MissColor{1, 0.478f, 0.29f, 1};

  // Builds a record under the parent; the caller anchors and sizes it (square). Without the
  // record textures it logs so once per app run and draws the record as plain discs.
  static TikoRecordView* Create(engine::RectTransform& parent, const std::string& name,
                                std::shared_ptr<engine::Font> bold);

  void Setup(const std::shared_ptr<engine::Texture>& cover, float progress, float bestBefore, const std::string& time);
  float Shown() const;
  void SetShown(float value);
  void SetSpin(float degrees);
  void SetSeamAlpha(float value);
  float Alpha() const;
  void SetAlpha(float value);
  void SetFlash(float value);
  float ProgressValue() const { return progress; }
  float Spin() const { return spin; }
  float Flash() const { return flashAmount; }

  engine::RectTransform* Rect = nullptr;
  TikoRecordRing* Ring = nullptr;
  engine::RawImage* Cover = nullptr;
  engine::Text* TimeLabel = nullptr;

  // Forgets the shared textures (tests that swap the assets folder).
  static void ResetTextures();

 protected:
  void LateUpdate() override;

 private:
  void Layout();

  engine::RectTransform *turn = nullptr, *seamTurn = nullptr;
  engine::RawImage *seamImage = nullptr, *seamGlowImage = nullptr, *discImage = nullptr;
  TikoGlowDisc* flash = nullptr;
  engine::CanvasGroup* group = nullptr;
  float progress = 0, seamAlpha = 1, spin = 0, flashAmount = 0;
  engine::Vector2 laidOutSize{-1, -1};
};

}  // namespace tiko

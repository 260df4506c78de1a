#pragma once
// The menu's warm look: the soft light on dressed surfaces, and the studio picture behind the
// menu that fades with it, fades the in-run HUD against it and, in periodic passes, recolours
// cool dark panels and cool grey texts warm and lets wrapping texts grow by up to 22 %.

#include <functional>
#include <unordered_map>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Graphic.h"

namespace engine {
class Canvas;
class CanvasGroup;
class Image;
class Object;
class RawImage;
class RectTransform;
class Text;
class Texture2D;
}  // namespace engine

namespace tiko {

class TikoMenuSurfaceLight : public engine::Graphic {
 public:
  bool focal = false;
  static void Fill(engine::VertexHelper& vh, engine::Rect rect, bool focal);
  void Rebuild() { SetVerticesDirty(); }

 protected:
  void OnPopulateMesh(engine::VertexHelper& vh) override;
};

class TikoMenuStudio : public engine::Behaviour {
 public:
  static bool IsCoolDark(engine::Color c);
  static bool IsCoolGrey(engine::Color c);
  // The picture for a screen shape: wide from 0.62 × height on.
  static const char* PicturePath(float width, float height);

  static TikoMenuStudio* Attach(engine::Canvas& canvas, engine::RectTransform& menu);
  static void Show(engine::RawImage& image, const std::shared_ptr<engine::Texture2D>& texture);

  engine::RectTransform* Hud = nullptr;
  std::function<bool()> AllowGrowth;

  void Choose(float width, float height);
  bool AddStudioLayer(engine::RectTransform* overlay);
  void Pass(engine::Object& root);

  bool Wide() const { return wide_; }
  bool HaveTexture() const { return haveTexture_; }
  engine::RawImage* Studio() const { return studio_; }

 protected:
  void LateUpdate() override;

 private:
  static constexpr int kUnlimited = 1 << 30;
  void HudStep();
  void WholePass();
  void Grow(engine::Text& text);

  float seenShell_ = -100;
  int seenChildren_ = -1;
  int growBudget_ = 0;
  int hudChildren_ = -1;
  bool hudWarm_ = false;
  engine::RectTransform* menu_ = nullptr;
  engine::RawImage* studio_ = nullptr;
  engine::CanvasGroup* fade_ = nullptr;
  engine::CanvasGroup* hudFade_ = nullptr;
  bool wide_ = false, haveTexture_ = false;
  float nextPass_ = 0;
  std::vector<engine::Image*> images_;
  std::vector<engine::Text*> texts_;
  // Keyed by address, with a handle that tells a destroyed text from a new one at the same place.
  std::unordered_map<const engine::Text*, engine::Ref<engine::Text>> grown_;
  std::vector<engine::Ref<engine::RawImage>> layers_;
  std::shared_ptr<engine::Texture2D> texture_;
};

}  // namespace tiko

#pragma once
// Stand-in record view of the failure road: a dark disc with the cover on its label, the miss time,
// and the values its motions set (progress, shown share, spin, flash, alpha). The full record with
// its ring, seam and textures replaces it under the same name with the HUD.

#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"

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

class TikoRecordView : public engine::Behaviour {
 public:
  static TikoRecordView* Create(engine::RectTransform& parent, const std::string& name,
                                std::shared_ptr<engine::Font> bold);
  void Setup(std::shared_ptr<engine::Texture> cover, float progress, float bestBefore, const std::string& time);

  engine::RectTransform* Rect() const { return rect_; }
  engine::RawImage* Cover() const { return cover_; }
  engine::Text* TimeLabel() const { return timeLabel_; }
  float Progress() const { return progress_; }
  float Best() const { return best_; }
  float Shown() const { return shown_; }
  void SetShown(float value);
  float Spin() const { return spin_; }
  void SetSpin(float degrees);
  float Alpha() const;
  void SetAlpha(float alpha);
  float Flash() const { return flash_; }
  void SetFlash(float value);

 private:
  engine::RectTransform* rect_ = nullptr;
  engine::RectTransform* turn_ = nullptr;
  engine::RawImage* cover_ = nullptr;
  engine::Text* timeLabel_ = nullptr;
  engine::CanvasGroup* group_ = nullptr;
  TikoGlowDisc* flashDisc_ = nullptr;
  float progress_ = 0, best_ = 0, shown_ = 0, spin_ = 0, flash_ = 0;
};

}  // namespace tiko

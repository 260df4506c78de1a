#include "game/run/TikoRecordView.h"

#include <algorithm>

#include "engine/render/Texture.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {
namespace {

constexpr engine::Color kMissColor{1, 0.478f, 0.29f, 1};

engine::RectTransform* Fill(const std::string& name, engine::RectTransform& parent, float scale) {
  engine::Object* object = engine::Object::Create(name, &parent.Owner());
  engine::RectTransform* rect = engine::RectTransform::Of(*object);
  rect->SetAnchors({0.5f - scale / 2, 0.5f - scale / 2}, {0.5f + scale / 2, 0.5f + scale / 2});
  rect->SetOffsetMin({0, 0});
  rect->SetOffsetMax({0, 0});
  return rect;
}

TikoGlowDisc* Disc(const std::string& name, engine::RectTransform& parent, float scale, engine::Color color,
                   float rim) {
  auto* disc = Fill(name, parent, scale)->Owner().AddComponent<TikoGlowDisc>();
  disc->SetColor(color);
  disc->Rim = rim;
  disc->raycastTarget = false;
  return disc;
}

}  // namespace

TikoRecordView* TikoRecordView::Create(engine::RectTransform& parent, const std::string& name,
                                       std::shared_ptr<engine::Font> bold) {
  engine::Object* object = engine::Object::Create(name, &parent.Owner());
  auto* view = object->AddComponent<TikoRecordView>();
  view->rect_ = engine::RectTransform::Of(*object);
  view->group_ = object->AddComponent<engine::CanvasGroup>();
  view->group_->SetBlocksRaycasts(false);
  view->group_->SetInteractable(false);
  Disc("Record shadow", *view->rect_, 1, {0, 0, 0, 0.85f}, 0.62f);
  view->flashDisc_ = Disc("Record flash", *view->rect_, 1.25f, {1, 0.84f, 0.59f, 0}, 0.75f);
  view->turn_ = Fill("Record label turn", *view->rect_, 1);
  Disc("Record vinyl", *view->turn_, 0.96f, {0.06f, 0.045f, 0.035f, 1}, 0.98f);
  view->cover_ = Fill("Record cover", *view->turn_, 0.44f)->Owner().AddComponent<engine::RawImage>();
  view->cover_->SetColor({0.93f, 0.89f, 0.83f, 1});
  view->cover_->raycastTarget = false;
  view->timeLabel_ = Fill("Record miss time", *view->rect_, 0.3f)->Owner().AddComponent<engine::Text>();
  view->timeLabel_->SetFont(std::move(bold));
  view->timeLabel_->SetFontSize(30);
  view->timeLabel_->SetColor(kMissColor);
  view->timeLabel_->SetAlignment(engine::TextAnchor::MiddleCenter);
  view->timeLabel_->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  view->timeLabel_->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  view->timeLabel_->raycastTarget = false;
  return view;
}

void TikoRecordView::Setup(std::shared_ptr<engine::Texture> cover, float progress, float bestBefore,
                           const std::string& time) {
  progress_ = std::clamp(progress, 0.0f, 1.0f);
  if (cover) cover_->SetTexture(std::move(cover));
  best_ = progress_ + 0.005f < bestBefore ? bestBefore : 0;
  timeLabel_->SetText(time);
  SetShown(progress_);
}

void TikoRecordView::SetShown(float value) {
  shown_ = std::clamp(value, 0.0f, 1.0f);
  timeLabel_->SetEnabled(shown_ >= progress_ - 0.0001f);
}

void TikoRecordView::SetSpin(float degrees) {
  spin_ = degrees;
  turn_->Owner().SetLocalEulerAngles({0, 0, -degrees});
}

float TikoRecordView::Alpha() const { return group_->Alpha(); }
void TikoRecordView::SetAlpha(float alpha) { group_->SetAlpha(alpha); }

void TikoRecordView::SetFlash(float value) {
  flash_ = std::clamp(value, 0.0f, 1.0f);
  engine::Color c = flashDisc_->GetColor();
  flashDisc_->SetColor({c.r, c.g, c.b, 0.85f * flash_});
}

}  // namespace tiko

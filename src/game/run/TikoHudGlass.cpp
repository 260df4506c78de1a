/*
 * Builds a small tree of UI objects under the HUD and returns a component that keeps pointers to
 * the pieces a layout has to place. The card is the HUD's child and everything else hangs below
 * the card, so moving the card carries the rest along.
 */
#include "game/run/TikoHudGlass.h"

#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "game/ui/TikoGraphics.h"
#include "game/ui/TikoMenuDesign.h"

namespace tiko {

using engine::Object;
using engine::RectTransform;

namespace {

RectTransform* Part(const char* name, RectTransform& parent) {
  return RectTransform::Of(*Object::Create(name, &parent.Owner()));
}

RectTransform* Rule(const char* name, RectTransform& card) {
  RectTransform* rect = Part(name, card);
  auto* image = rect->Owner().AddComponent<engine::Image>();
  image->SetColor(TikoMenuDesign::Hairline);
  image->raycastTarget = false;
  return rect;
}

}  // namespace

// Meant to be called once per HUD, as each call adds another component and another full set of
// pieces.
TikoHudGlass* TikoHudGlass::Attach(RectTransform& hud, engine::Color color,
                                   const std::shared_ptr<engine::Sprite>& sprite) {
  auto* glass = hud.Owner().AddComponent<TikoHudGlass>();
  glass->Card = Part("HUD glass card", hud);
  auto* face = glass->Card->Owner().AddComponent<engine::Image>();
  face->SetColor(color);
  // Slicing keeps the sprite's corners unstretched at any card size; without a sprite the image
  // stays a plain fill of the colour.
  if (sprite) {
    face->SetSprite(sprite);
    face->SetType(engine::ImageType::Sliced);
  }
  face->raycastTarget = false;
  RectTransform* rim = Part("HUD glass rim", *glass->Card);
  // The rim follows the card's size by stretching, so no pointer to it is kept for the layout.
  rim->Stretch();
  rim->Owner().AddComponent<TikoPanelFinish>()->raycastTarget = false;
  glass->LeftRule = Rule("HUD column rule left", *glass->Card);
  glass->RightRule = Rule("HUD column rule right", *glass->Card);
  glass->PaceRule = Rule("HUD pace rule", *glass->Card);
  glass->LyricSlot = Part("HUD lyric slot", *glass->Card);
  glass->Segments = Part("HUD combo segments", *glass->Card);
  return glass;
}

}  // namespace tiko

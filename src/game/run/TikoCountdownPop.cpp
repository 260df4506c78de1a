/*
 * Replays a short scale and fade whenever the text differs from the one last seen, so the code
 * that writes the digit needs no call into this class. Attach styles the text, builds the halo as
 * a sibling object and hands both to the new component. LateUpdate then drives digit and halo from
 * one age, which keeps them in step.
 */
#include "game/run/TikoCountdownPop.h"

#include <algorithm>

#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/ui/TikoGraphics.h"

namespace tiko {

using engine::Color;

namespace {

// Written only when it changed, so a resting digit moves nothing.
void ScaleTo(engine::Object& object, float scale, float depth) {
  engine::Vector3 wanted{scale, scale, depth};
  if (object.LocalScale() != wanted) object.SetLocalScale(wanted);
}

// Replaces only the alpha, so the tint given in Attach survives the fade.
void AlphaTo(engine::Graphic& graphic, float alpha) {
  Color c = graphic.GetColor();
  graphic.SetColor({c.r, c.g, c.b, alpha});
}

TikoGlowDisc* HaloBehind(engine::Text& text) {
  engine::Object& textObject = text.Owner();
  engine::Object* object = engine::Object::Create("Countdown halo", textObject.Parent());
  // Taking the text's own index pushes the text one place on, which leaves the halo drawn before
  // it.
  object->SetSiblingIndex(textObject.SiblingIndex());
  engine::RectTransform& from = text.GetRectTransform();
  engine::RectTransform* rect = engine::RectTransform::Of(*object);
  rect->SetAnchors(from.AnchorMin(), from.AnchorMax());
  rect->SetOffsetMin({0, 0});
  rect->SetOffsetMax({0, 0});
  auto* halo = object->AddComponent<TikoGlowDisc>();
  halo->SetColor({1, 0.66f, 0.25f, 0});
  halo->raycastTarget = false;
  return halo;
}

}  // namespace

TikoCountdownPop* TikoCountdownPop::Attach(engine::Text& text, std::shared_ptr<engine::Font> bold) {
  text.SetFont(std::move(bold));
  text.SetFontSize(FontSize);
  text.SetColor({1, 0.84f, 0.52f, 1});
  text.SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
  text.SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
  text.raycastTarget = false;
  auto* outline = text.Owner().AddComponent<engine::Outline>();
  outline->SetEffectColor({0.1f, 0.05f, 0.01f, 0.95f});
  outline->SetEffectDistance({3, -3});
  auto* shadow = text.Owner().AddComponent<engine::Shadow>();
  shadow->SetEffectColor({0.85f, 0.45f, 0.1f, 0.55f});
  shadow->SetEffectDistance({0, -6});
  TikoGlowDisc* halo = HaloBehind(text);
  auto* pop = text.Owner().AddComponent<TikoCountdownPop>();
  pop->digit = &text;
  pop->halo = halo;
  return pop;
}

void TikoCountdownPop::LateUpdate() {
  if (digit == nullptr) return;
  if (digit->GetText() != shown) {
    shown = digit->GetText();
    age = 0;
  }
  // The step is capped so that one long frame cannot swallow the whole pop.
  age += std::min(engine::Time::UnscaledDelta(), MotionLanguage::MaxStep);
  bool empty = shown.empty();
  float e = MotionLanguage::Settle(age / PopSeconds);
  // At e = 0.5 the scale is 1.225, the digit's alpha 0.675 and the halo's 0.41. Reduced holds the
  // scales and the halo's alpha still, but the digit keeps its fade.
  ScaleTo(digit->Owner(), Reduced || empty ? 1 : 1.45f - 0.45f * e, 1);
  AlphaTo(*digit, empty ? 1 : 0.35f + 0.65f * e);
  if (halo == nullptr) return;
  AlphaTo(*halo, empty ? 0 : Reduced ? 0.22f : 0.22f + 0.38f * (1 - e));
  halo->SetEnabled(!empty);
  float haloScale = Reduced ? 1 : 1.15f - 0.15f * e;
  ScaleTo(halo->Owner(), haloScale, haloScale);
}

// No LateUpdate follows once disabled, so a digit stopped mid-pop would stay enlarged. The halo is
// a separate object and has to be switched off here as well.
void TikoCountdownPop::OnDisable() {
  if (digit != nullptr) ScaleTo(digit->Owner(), 1, 1);
  if (halo != nullptr) halo->SetEnabled(false);
}

}  // namespace tiko

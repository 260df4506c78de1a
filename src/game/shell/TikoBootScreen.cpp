/*
 * Builds a full-screen overlay from engine objects and fades it away on request. Show creates the
 * root and has Build put the camera, pictures and text under it. Leave then starts a clock in age,
 * and Update derives both the opacity and the final destruction from that clock. A negative age
 * means the fade has not begun, so Update does nothing until then. HideNow skips the fade.
 */
#include "game/shell/TikoBootScreen.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/Numbers.h"
#include "core/motion/MotionLanguage.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/text/Font.h"

namespace tiko {
namespace {

constexpr engine::Color Bytes(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1}; }

}  // namespace

// The screen destroys its own object when the fade ends, so a caller must not use the returned
// pointer after that or after HideNow.
TikoBootScreen* TikoBootScreen::Show() {
  engine::Object* object = engine::Object::Create("TIKO boot screen");
  engine::RectTransform::Of(*object);
  auto* screen = object->AddComponent<TikoBootScreen>();
  screen->Build();
  return screen;
}

template <class G>
G* TikoBootScreen::Part(const std::string& name, engine::Vector2 min, engine::Vector2 max, engine::Vector2 position,
                        engine::Vector2 size) {
  engine::Object* object = engine::Object::Create(name, &Owner());
  engine::RectTransform* rect = engine::RectTransform::Of(*object);
  rect->SetAnchors(min, max);
  rect->SetAnchoredPosition(position);
  rect->SetSizeDelta(size);
  G* graphic = object->AddComponent<G>();
  // Keeps the picture from catching pointer input meant for what lies beneath.
  graphic->raycastTarget = false;
  return graphic;
}

void TikoBootScreen::Build() {
  engine::Object* cameraObject = engine::Object::Create("TIKO boot camera", &Owner());
  view = cameraObject->AddComponent<engine::Camera>();
  view->clearMode = engine::ClearMode::Color;
  view->backgroundColor = Background;
  // An empty mask draws no scene layers, so this camera only clears to the background colour.
  view->cullingMask = 0;
  view->depth = -100;

  auto* canvas = Owner().AddComponent<engine::Canvas>();
  canvas->SetSortingOrder(32000);
  canvas->referenceResolution = {1080, 1920};
  canvas->matchWidthOrHeight = 1;
  group = Owner().AddComponent<engine::CanvasGroup>();
  group->SetBlocksRaycasts(false);
  group->SetInteractable(false);

  const engine::Vector2 centre{0.5f, 0.58f};
  Part<engine::Image>("Background", {0, 0}, {1, 1}, {0, 0}, {0, 0})->SetColor(Background);
  auto* warm = Part<engine::RawImage>("Warm glow", centre, centre, {0, 0}, {896, 896});
  glow = GlowTexture();
  warm->SetTexture(glow);
  warm->SetColor(Bytes(70, 52, 26));
  auto* mark = Part<engine::RawImage>("Golden V", centre, centre, {0, 0}, {338, 336});
  // A missing icon leaves the mark without a picture; nothing else changes.
  if (auto icon = engine::Resources::LoadTexture("Tiko/icon-adaptive-fg")) mark->SetTexture(icon);
  mark->SetUvRect({0.21484375f, 0.21875f, 0.5703125f, 0.56640625f});
  auto* word = Part<engine::Text>("Wordmark", centre, centre, {0, -250}, {600, 80});
  word->SetFont(engine::Font::Load("Tiko/Fonts/Barlow-Bold"));
  word->SetFontSize(51);
  word->SetAlignment(engine::TextAnchor::MiddleCenter);
  word->SetColor(Bytes(232, 219, 190));
  word->SetText("OSTRABEL");
  Part<engine::Image>("Gold rule", centre, centre, {0, -308}, {96, 2.4f})->SetColor(Bytes(232, 186, 117));
}

// The pixels are white and only alpha varies; the glow's colour comes from the tint set in Build.
// Halfway out, d = 0.5 gives 0.25 * 66.3 = 16.575, stored as 17.
std::shared_ptr<engine::Texture2D> TikoBootScreen::GlowTexture() {
  constexpr int kSize = 128;
  auto texture = std::make_shared<engine::Texture2D>(kSize, kSize);
  texture->SetWrap(engine::TextureWrap::Clamp);
  std::vector<engine::Color32> pixels(kSize * kSize);
  for (int i = 0; i < kSize; ++i) {
    for (int j = 0; j < kSize; ++j) {
      // The half-pixel offset samples pixel centres, so the range runs evenly from -63.5 to 63.5.
      float dx = static_cast<float>(i) + 0.5f - 64, dy = static_cast<float>(j) + 0.5f - 64;
      // Corners lie beyond the radius, at about d = 1.4. Without the clamp, the squared falloff
      // would rise again there.
      float d = std::clamp(std::sqrt(dx * dx + dy * dy) / 64.0f, 0.0f, 1.0f);
      float a = (1 - d) * (1 - d) * (0.26f * 255.0f);
      auto alpha = static_cast<std::uint8_t>(RoundHalfEven(a));
      pixels[static_cast<std::size_t>(i * kSize + j)] = {255, 255, 255, alpha};
    }
  }
  texture->SetPixels32(pixels);
  texture->Apply();
  return texture;
}

void TikoBootScreen::Leave() {
  // A repeated call must not restart a running fade.
  if (age >= 0) return;
  age = 0;
  // The game's main camera now draws behind the overlay.
  if (view != nullptr) engine::Object::Destroy(&view->Owner());
  // Cleared so that a later HideNow does not destroy the camera twice.
  view = nullptr;
}

void TikoBootScreen::HideNow() {
  if (view != nullptr) engine::Object::Destroy(&view->Owner());
  view = nullptr;
  engine::Object::Destroy(&Owner());
}

void TikoBootScreen::Update() {
  if (age < 0) return;
  // Unscaled time keeps the fade running whatever the game's time scale is.
  age = MotionLanguage::Advance(age, engine::Time::UnscaledDelta());
  float x = std::clamp((age - 0.1f) / 0.4f, 0.0f, 1.0f);
  // Smoothstep eases both ends: age 0.2 gives x = 0.25 and alpha 0.84375. At 0.5 alpha is already
  // zero, so the removal is not seen.
  group->SetAlpha(1 - (3 * x * x - 2 * x * x * x));
  if (age >= 0.5f) engine::Object::Destroy(&Owner());
}

void TikoBootScreen::OnDestroy() { glow.reset(); }

}  // namespace tiko

#pragma once
// Small shared steps of the in-run HUD code: bare rectangles, uniform scale and colour mixing.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/VertexHelper.h"

namespace tiko::hudparts {

inline engine::RectTransform* Node(const std::string& name, engine::RectTransform& parent) {
  return engine::RectTransform::Of(*engine::Object::Create(name, &parent.Owner()));
}

inline void SetScale(engine::RectTransform& rect, float scale) { rect.Owner().SetLocalScale({scale, scale, 1}); }

inline engine::Color Mix(engine::Color a, engine::Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline engine::Color WithAlpha(engine::Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// A 1 × 64 clamped white sprite whose alpha at row i is alphaOf(i): the soft bands behind HUD text.
template <class AlphaOf>
std::shared_ptr<engine::Sprite> AlphaColumn(AlphaOf alphaOf) {
  auto texture = std::make_shared<engine::Texture2D>(1, 64, engine::TextureFormat::RGBA8);
  std::vector<engine::Color32> pixels(64);
  for (int i = 0; i < 64; ++i)
    pixels[static_cast<std::size_t>(i)] = engine::VertexHelper::ToColor32({1, 1, 1, alphaOf(i)});
  texture->SetPixels32(pixels);
  texture->SetWrap(engine::TextureWrap::Clamp);
  texture->SetFilter(engine::FilterMode::Bilinear);
  texture->Apply();
  return engine::Sprite::Create(texture, engine::Rect(0, 0, 1, 64));
}

}  // namespace tiko::hudparts

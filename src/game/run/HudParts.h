#pragma once
// Small shared steps of the in-run HUD code: bare rectangles, uniform scale and colour mixing.

#include <algorithm>
#include <string>

#include "engine/math/Color.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"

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

}  // namespace tiko::hudparts

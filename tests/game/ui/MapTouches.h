#pragma once
// Touches on a song map: the screen point of a song second on it, and a drag from one second to
// another in six moves, lifted at the end (or held, for tests that look at the map mid-drag).

#include <cstdint>

#include "engine/input/Input.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/TikoSongMap.h"

namespace tiko::test {

inline engine::Vector2 MapPoint(const TikoSongMap& map, double seconds) {
  const engine::RectTransform& rect = map.GetRectTransform();
  engine::Rect r = rect.GetRect();
  float f = static_cast<float>(seconds / map.Duration);
  engine::Vector3 w = rect.LocalToWorld({r.x + r.width * f, r.y + r.height / 2});
  return {w.x, w.y};
}

inline void DragMap(engine::InputScript& script, const TikoSongMap& map, double from, double to, std::int64_t finger,
                    double now, bool lift = true) {
  engine::Vector2 a = MapPoint(map, from), b = MapPoint(map, to);
  script.Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = a.x, .y = a.y, .timestamp = now});
  for (int step = 1; step <= 6; ++step) {
    float t = static_cast<float>(step) / 6;
    script.Add({.kind = engine::InputKind::TouchMove,
                .finger = finger,
                .x = a.x + (b.x - a.x) * t,
                .y = a.y,
                .timestamp = now + 0.02 * step});
  }
  if (lift)
    script.Add({.kind = engine::InputKind::TouchUp, .finger = finger, .x = b.x, .y = b.y, .timestamp = now + 0.2});
}

}  // namespace tiko::test

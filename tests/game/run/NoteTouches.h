#pragma once
// The touches that play one note of a run as the reference replay plays it: down at `down`, a
// slide followed along its path sixty moves a second, a swipe's flick, and the lift. `realAt`
// turns a song time into the real time at which the clock hears it.

#include <cstdint>
#include <string>

#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "engine/math/Vector2.h"

namespace tiko::test {

template <class RealAt>
void AddNoteTouches(engine::InputScript& script, const RhythmSession& s, int n, engine::Vector2 at, float lane,
                    std::int64_t finger, double down, RealAt realAt) {
  const std::string& kind = s.KindAt(n);
  double up = RhythmSession::IsHold(kind) ? realAt(s.EndAt(n)) + 0.02 : down + 0.03;
  script.Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
  for (double t = s.TimeAt(n); kind == "slide" && t < s.EndAt(n); t += 1.0 / 60) {
    float x = at.x + static_cast<float>(s.SlideOffsetAt(n, t)) * lane;
    script.Add({.kind = engine::InputKind::TouchMove, .finger = finger, .x = x, .y = at.y, .timestamp = realAt(t)});
  }
  if (kind == "swipe" || kind == "hold_swipe") {
    int d = s.DirectionAt(n);
    float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
    double when = kind == "swipe" ? down : realAt(s.EndAt(n));
    script.Add({.kind = engine::InputKind::TouchMove,
                .finger = finger,
                .x = at.x + dx * lane,
                .y = at.y + dy * lane,
                .timestamp = when});
    up = when + 0.02;
  }
  script.Add({.kind = engine::InputKind::TouchUp, .finger = finger, .x = at.x, .y = at.y, .timestamp = up});
}

}  // namespace tiko::test

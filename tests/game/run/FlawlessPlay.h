#pragma once
// A flawless play of a started run as scripted touches at the lanes' strike points, timed on the
// audio clock's own mapping, as the reference replay plays them.

#include <cstdint>
#include <string>

#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "game/audio/TikoAudioClock.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {

// The real time at which the clock hears song time s: the clock's mapping, read now.
inline double RealAt(engine::App& app, const TikoGame& game, double s) {
  double dsp = app.Audio().DspNow();
  const SongClock& clock = game.audioClock->Clock;
  double dspAt = dsp + (s - clock.JudgementTime(dsp)) / clock.Rate();
  return engine::Time::RealTime() - (dsp - dspAt);
}

// Scripts every note of the run from song time `from` on.
inline void ScriptFlawless(engine::App& app, const TikoGame& game, double from = -1) {
  const RhythmSession& s = *game.session;
  float lane = game.stage->BoardPixels() * 0.25f;
  for (int n = 0; n < s.Count(); ++n) {
    if (s.TimeAt(n) < from) continue;
    engine::Vector2 at = game.stage->StrikeScreenPoint(s.LaneAt(n));
    std::int64_t finger = 100 + n;
    double down = RealAt(app, game, s.TimeAt(n));
    const std::string& kind = s.KindAt(n);
    double up = RhythmSession::IsHold(kind) ? RealAt(app, game, s.EndAt(n)) + 0.02 : down + 0.03;
    auto& script = app.Script();
    script.Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
    if (kind == "swipe" || kind == "hold_swipe") {
      int d = s.DirectionAt(n);
      float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
      double when = kind == "swipe" ? down : RealAt(app, game, s.EndAt(n));
      script.Add({.kind = engine::InputKind::TouchMove,
                  .finger = finger,
                  .x = at.x + dx * lane,
                  .y = at.y + dy * lane,
                  .timestamp = when});
      up = when + 0.02;
    }
    script.Add({.kind = engine::InputKind::TouchUp, .finger = finger, .x = at.x, .y = at.y, .timestamp = up});
  }
}

}  // namespace tiko::test

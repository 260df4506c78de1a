#pragma once
// Scripted touches of a flawless play of the running game's session: each note pressed at its time
// on its lane's strike point, gestures moved by a third of a lane, slides followed along their
// path, holds released at their end. Times are the real times at which the audio clock hears them.

#include <cstdint>
#include <string>

#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "game/audio/TikoAudioClock.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

// Selects a built-in song at a level in arcade mode, starts it and runs frames until it plays (at
// most 600); false when it never did.
inline bool StartBuiltInRun(engine::App& app, TikoGame& game, const std::string& songId, int difficulty) {
  for (std::size_t i = 0; i < game.catalog.songs.size(); ++i)
    if (game.catalog.songs[i].id == songId) game.songIndex = static_cast<int>(i);
  game.difficulty = difficulty;
  game.profile->arcadeMode = true;
  game.RequestSelectedStart(false, false);
  for (int i = 0; i < 600 && !game.playing; ++i) app.RunFrame();
  // Frames are drawn only for screenshots: the timing is what matters.
  app.SetRenderFrameInterval(1000000);
  return game.playing;
}

// The real time at which the clock hears song time s: the clock's mapping, read now.
inline double RealTimeAt(engine::App& app, const TikoGame& game, double s) {
  double dsp = app.Audio().DspNow();
  const SongClock& clock = game.audioClock->Clock;
  double dspAt = dsp + (s - clock.JudgementTime(dsp)) / clock.Rate();
  return engine::Time::RealTime() - (dsp - dspAt);
}

// A flawless script of the run's notes from `from` on, as the reference replay plays them.
inline void ScriptFlawlessPlay(engine::App& app, const TikoGame& game, double from = -1) {
  const RhythmSession& s = *game.session;
  float lane = game.stage->BoardPixels() * 0.25f;
  auto& script = app.Script();
  for (int n = 0; n < s.Count(); ++n) {
    if (s.TimeAt(n) < from) continue;
    engine::Vector2 at = game.stage->StrikeScreenPoint(s.LaneAt(n));
    std::int64_t finger = 100 + n;
    double down = RealTimeAt(app, game, s.TimeAt(n));
    const std::string& kind = s.KindAt(n);
    double up = RhythmSession::IsHold(kind) ? RealTimeAt(app, game, s.EndAt(n)) + 0.02 : down + 0.03;
    script.Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
    if (kind == "swipe" || kind == "hold_swipe") {
      int d = s.DirectionAt(n);
      float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
      double when = kind == "swipe" ? down : RealTimeAt(app, game, s.EndAt(n));
      script.Add({.kind = engine::InputKind::TouchMove,
                  .finger = finger,
                  .x = at.x + dx * lane,
                  .y = at.y + dy * lane,
                  .timestamp = when});
      up = when + 0.02;
    }
    // A slide's finger follows the path every 1/120 s, measured from where the path started, and
    // lifts where it ends.
    auto pathX = [&](double t) {
      return at.x + static_cast<float>(s.SlideOffsetAt(n, t) - s.SlideOffsetAt(n, s.TimeAt(n))) * lane;
    };
    bool slide = kind == "slide";
    for (double t = s.TimeAt(n); slide && t < s.EndAt(n); t += 1.0 / 120)
      script.Add({.kind = engine::InputKind::TouchMove,
                  .finger = finger,
                  .x = pathX(t),
                  .y = at.y,
                  .timestamp = RealTimeAt(app, game, t)});
    float upX = slide ? pathX(s.EndAt(n)) : at.x;
    script.Add({.kind = engine::InputKind::TouchUp, .finger = finger, .x = upX, .y = at.y, .timestamp = up});
  }
}

}  // namespace tiko::test

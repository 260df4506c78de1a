#pragma once
// Scripted touches for a run on the headless game: every note of a range played on time at its
// lane's strike point, as the reference replay plays them (holds held to their end, swipes moved
// a third of a lane in their direction).

#include <cstdint>
#include <string>

#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/run/RunTestApp.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

// The real time at which song time s is heard (audio time, not judgement time: the player's
// offset shifts what the touches are judged against, not when the player hears the note).
inline double RealAtSong(engine::App& app, const TikoGame& game, double s) {
  double dsp = app.Audio().DspNow();
  const SongClock& clock = game.audioClock->Clock;
  double dspAt = dsp + (s - clock.AudioTime(dsp)) / clock.Rate();
  return engine::Time::RealTime() - (dsp - dspAt);
}

// Plays the notes first..last−1 of the run's session flawlessly, every touch `late` seconds after
// its note.
inline void ScriptNotes(engine::App& app, TikoGame& game, int first, int last, double late = 0) {
  const RhythmSession& s = *game.session;
  float lane = game.stage->BoardPixels() * 0.25f;
  auto& script = app.Script();
  for (int n = first; n < last && n < s.Count(); ++n) {
    engine::Vector2 at = game.stage->StrikeScreenPoint(s.LaneAt(n));
    std::int64_t finger = 100 + n;
    double down = RealAtSong(app, game, s.TimeAt(n)) + late;
    const std::string& kind = s.KindAt(n);
    double up = RhythmSession::IsHold(kind) ? RealAtSong(app, game, s.EndAt(n)) + late + 0.02 : down + 0.03;
    script.Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
    if (kind == "swipe" || kind == "hold_swipe") {
      int d = s.DirectionAt(n);
      float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
      double when = kind == "swipe" ? down : RealAtSong(app, game, s.EndAt(n)) + late;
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

// A run test on the real game: booted at a step with "ketra-lom" easy (arcade) selected.
class RunTest : public RunDirectorTest {
 protected:
  void BootOnKetraLom(const std::string& step = "1/120") { Boot(step); }
};

}  // namespace tiko::test

#pragma once
// The one scripted player of the game tests: touches written into the app's input script as the
// reference replay plays them. A press at note time at the lane's strike point, held to the end of
// a hold, swipes of 0.3 lane widths, slides followed along their paths, every stamp taken from the
// clock's own mapping of song time. A player may come a fixed time late, and may aim at what it
// hears rather than at what is judged.

#include <algorithm>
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

struct FlawlessPlayer {
  engine::App& app;
  TikoGame& game;
  // Seconds every touch comes after the moment it aims at.
  double late = 0;
  // Aims at the moment a note is heard (audio time) instead of the moment it is judged (audio time
  // plus the player's offset): a player whose offset setting does not fit yet, as a calibration
  // sees one.
  bool byEar = false;

  static constexpr std::int64_t FingerOf(int note) { return 100 + note; }

  // The real time at which this player touches for song time s: the clock's mapping, read now.
  double RealAt(double s) const {
    double dsp = app.Audio().DspNow();
    const SongClock& clock = game.audioClock->Clock;
    double aimed = byEar ? clock.AudioTime(dsp) : clock.JudgementTime(dsp);
    double dspAt = dsp + (s - aimed) / clock.Rate();
    return engine::Time::RealTime() - (dsp - dspAt) + late;
  }

  // Every note of the session from song time `from` up to `until`.
  void Notes(double from = -1, double until = 1e9) {
    for (int n = 0; n < game.session->Count(); ++n)
      if (game.session->TimeAt(n) >= from && game.session->TimeAt(n) < until) Note(n);
  }

  // The notes first..last−1 of the session.
  void Range(int first, int last) {
    for (int n = first; n < last && n < game.session->Count(); ++n) Note(n);
  }

  // The press of one note at its time; its gesture and its release unless `held`.
  void Note(int n, bool held = false) {
    double down = RealAt(game.session->TimeAt(n));
    Press(n, down, FingerOf(n));
    if (!held) Release(n, down);
  }

  // The end of one note's gesture: the swipe and the lift.
  void Release(int n, double down) { Lift(n, down, FingerOf(n)); }

  // The whole gesture of note n pressed at song time `at` on `finger`: a press off its note's time,
  // or a jam's session, whose compactions reuse note indices while earlier fingers may still be
  // down.
  void Gesture(int n, double at, std::int64_t finger) {
    double down = RealAt(at);
    Press(n, down, finger);
    Lift(n, down, finger);
  }

 private:
  void Press(int n, double down, std::int64_t finger) {
    engine::Vector2 at = game.stage->StrikeScreenPoint(game.session->LaneAt(n));
    app.Script().Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
  }

  void Lift(int n, double down, std::int64_t finger) {
    const RhythmSession& s = *game.session;
    float lane = game.stage->BoardPixels() * 0.25f;
    engine::Vector2 at = game.stage->StrikeScreenPoint(s.LaneAt(n));
    const std::string& kind = s.KindAt(n);
    double up = RhythmSession::IsHold(kind) ? RealAt(s.EndAt(n)) + 0.02 : down + 0.03;
    if (kind == "slide") Follow(n, at, lane, finger);
    if (kind == "swipe" || kind == "hold_swipe") {
      int d = s.DirectionAt(n);
      float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
      double when = kind == "swipe" ? down : RealAt(s.EndAt(n));
      app.Script().Add({.kind = engine::InputKind::TouchMove,
                        .finger = finger,
                        .x = at.x + dx * lane,
                        .y = at.y + dy * lane,
                        .timestamp = when});
      up = when + 0.02;
    }
    app.Script().Add({.kind = engine::InputKind::TouchUp, .finger = finger, .x = at.x, .y = at.y, .timestamp = up});
  }

  // A slide's finger follows its path, a move every 1/120 s of song time to its end.
  void Follow(int n, engine::Vector2 at, float lane, std::int64_t finger) {
    const RhythmSession& s = *game.session;
    for (double t = s.TimeAt(n); t < s.EndAt(n) + 1.0 / 120; t += 1.0 / 120) {
      double along = std::min(t, s.EndAt(n)) - s.TimeAt(n);
      auto x = at.x + static_cast<float>(RhythmSession::PathOffset(s.NoteAt(n), along)) * lane;
      app.Script().Add({.kind = engine::InputKind::TouchMove,
                        .finger = finger,
                        .x = x,
                        .y = at.y,
                        .timestamp = RealAt(std::min(t, s.EndAt(n)))});
    }
  }
};

}  // namespace tiko::test

#pragma once
// The real headless game set up for runs: booted in a fresh folder at a chosen fixed step with
// "ketra-lom" (easy, arcade) selected, and the scripted plays of the run tests: a flawless script
// of the run's notes as the reference replay plays them, stamped by the clock's own mapping.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/input/TikoInput.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

class RunTest : public GameTest {
 protected:
  void Boot(const std::string& step = "1/120") {
    std::vector<std::string> extra{"--fixed-step", step};
    Start(extra);
    Frame(3);
    app->SetRenderFrameInterval(1000000);  // only the timing matters until a screenshot
    for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
      if (game->catalog.songs[i].id == "ketra-lom") game->songIndex = static_cast<int>(i);
    game->difficulty = 0;
    game->profile->arcadeMode = true;
  }

  // Runs frames until the condition holds (at most `limit` frames); false when it never did.
  template <class F>
  bool RunUntil(F condition, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (condition()) return true;
      Frame();
    }
    return condition();
  }

  void StartRun(bool training = false) {
    game->RequestSelectedStart(training, false);
    ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    app->SetRenderFrameInterval(1000000);  // the run's frame report asked for every frame again
  }

  // The real time at which the clock hears song time s: the clock's mapping, read now.
  double RealAt(double s) const {
    double dsp = app->Audio().DspNow();
    const SongClock& clock = game->audioClock->Clock;
    double dspAt = dsp + (s - clock.JudgementTime(dsp)) / clock.Rate();
    return engine::Time::RealTime() - (dsp - dspAt);
  }

  static constexpr std::int64_t FingerOf(int note) { return 100 + note; }

  // The press of one note at its time; its gesture and its release unless `held`.
  void ScriptNote(int n, bool held = false) {
    const RhythmSession& s = *game->session;
    engine::Vector2 at = game->stage->StrikeScreenPoint(s.LaneAt(n));
    double down = RealAt(s.TimeAt(n));
    auto& script = app->Script();
    script.Add({.kind = engine::InputKind::TouchDown, .finger = FingerOf(n), .x = at.x, .y = at.y, .timestamp = down});
    if (!held) ScriptRelease(n, down);
  }

  // The end of one note's gesture: the swipe and the lift, as the reference replay plays them.
  void ScriptRelease(int n, double down) {
    const RhythmSession& s = *game->session;
    float lane = game->stage->BoardPixels() * 0.25f;
    engine::Vector2 at = game->stage->StrikeScreenPoint(s.LaneAt(n));
    const std::string& kind = s.KindAt(n);
    double up = RhythmSession::IsHold(kind) ? RealAt(s.EndAt(n)) + 0.02 : down + 0.03;
    auto& script = app->Script();
    if (kind == "swipe" || kind == "hold_swipe") {
      int d = s.DirectionAt(n);
      float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
      double when = kind == "swipe" ? down : RealAt(s.EndAt(n));
      script.Add({.kind = engine::InputKind::TouchMove,
                  .finger = FingerOf(n),
                  .x = at.x + dx * lane,
                  .y = at.y + dy * lane,
                  .timestamp = when});
      up = when + 0.02;
    }
    script.Add({.kind = engine::InputKind::TouchUp, .finger = FingerOf(n), .x = at.x, .y = at.y, .timestamp = up});
  }

  // A flawless script of the run's notes from song time `from` up to `until`.
  void ScriptFlawless(double from = -1, double until = 1e9) {
    const RhythmSession& s = *game->session;
    for (int n = 0; n < s.Count(); ++n)
      if (s.TimeAt(n) >= from && s.TimeAt(n) < until) ScriptNote(n);
  }

  void PlayToEnd() {
    ASSERT_TRUE(RunUntil([&] { return !game->playing; }, 200 * 240)) << "the run never finished";
  }

  // Taps "Weiter" on the pause page; false when the page has no such button.
  bool TapWeiter() {
    engine::Object* weiter = nullptr;
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText() == "Weiter") weiter = t->Owner().Parent();
    if (weiter == nullptr) return false;
    engine::Vector2 at = Centre(*weiter);
    app->Script().Tap(3, at.x, at.y, engine::Time::RealTime(), 0.05);
    return true;
  }

  // Resumes with "Weiter" and returns the resume count-down as shown at the end of each frame.
  std::vector<std::string> ResumeWithWeiter() {
    EXPECT_TRUE(TapWeiter());
    EXPECT_TRUE(RunUntil([&] { return game->resuming; }, 30));
    return CountDown({});
  }

  // The resume count-down from now on, one entry per change after those already `shown`, with
  // input checked closed throughout.
  std::vector<std::string> CountDown(std::vector<std::string> shown) {
    while (game->resuming) {
      EXPECT_FALSE(game->input->Accepting()) << "input is off while counting down";
      if (shown.empty() || shown.back() != game->resumeText->GetText()) shown.push_back(game->resumeText->GetText());
      Frame();
    }
    return shown;
  }
};

}  // namespace tiko::test

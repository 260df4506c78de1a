#pragma once
// A run on the real headless game: boot at a fixed step in a fresh folder with "ketra-lom"
// selected (easy, arcade), start it, script touches at the lanes' strike points on the clock's
// own mapping of song time to real time, and play it to its end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Json.h"
#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoAudioClock.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

class RunFixture : public GameTest {
 protected:
  void Boot(const std::string& step = "1/120", std::vector<std::string> flags = {}) {
    folderStep = step;
    std::vector<std::string> extra{"--fixed-step", step};
    extra.insert(extra.end(), flags.begin(), flags.end());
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

  void StartRun() {
    game->RequestSelectedStart(false, false);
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

  // A flawless script of the run's notes from `from` on, as the reference replay plays them.
  void ScriptFlawless(double from = -1) {
    const RhythmSession& s = *game->session;
    float lane = game->stage->BoardPixels() * 0.25f;
    for (int n = 0; n < s.Count(); ++n) {
      if (s.TimeAt(n) < from) continue;
      engine::Vector2 at = game->stage->StrikeScreenPoint(s.LaneAt(n));
      std::int64_t finger = 100 + n;
      double down = RealAt(s.TimeAt(n));
      const std::string& kind = s.KindAt(n);
      double up = RhythmSession::IsHold(kind) ? RealAt(s.EndAt(n)) + 0.02 : down + 0.03;
      auto& script = app->Script();
      script.Add({.kind = engine::InputKind::TouchDown, .finger = finger, .x = at.x, .y = at.y, .timestamp = down});
      if (kind == "swipe" || kind == "hold_swipe") {
        int d = s.DirectionAt(n);
        float dx = d == 1 ? 0.3f : d == -1 ? -0.3f : 0, dy = d == 2 ? 0.3f : d == -2 ? -0.3f : 0;
        double when = kind == "swipe" ? down : RealAt(s.EndAt(n));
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

  void PlayToEnd() {
    ASSERT_TRUE(RunUntil([&] { return !game->playing; }, 200 * 240)) << "the run never finished";
  }

  std::string RunJson() {
    TikoRun run = game->lastRun.value();
    run.id.clear();
    run.date.clear();
    run.meanError = 0;  // compared within 1e-9 s on its own: steps round differently
    return JsonWrite(run);
  }

  std::string folderStep;
};

}  // namespace tiko::test

// A playing run's steady frame allocates nothing: the frame itself (input update, the run's
// clock reads, drain, the session's advance with its misses, the stage), a hundred more clock
// reads, a drain of 64 contact events and a celebration cue.

#include <gtest/gtest.h>
#include <cmath>

#include "engine/input/Input.h"
#include "game/Allocations.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/input/TikoInput.h"
#include "game/run/RunFixture.h"

namespace tiko::test {
namespace {

class SteadyFrameTest : public RunFixture {
 protected:
  // 64 contact events stamped inside the next frame: sixteen fingers down, moving twice and up,
  // above the board (lane −1), so the run stays as it is.
  void ScriptBurst(double from) {
    float x = 30, y = static_cast<float>(app->ScreenHeight()) * 0.9f;
    for (int finger = 0; finger < 16; ++finger) {
      double at = from + 1e-4 * finger;
      auto& script = app->Script();
      script.Add({.kind = engine::InputKind::TouchDown, .finger = 300 + finger, .x = x, .y = y, .timestamp = at});
      script.Add({.kind = engine::InputKind::TouchMove, .finger = 300 + finger, .x = x + 4, .y = y, .timestamp = at});
      script.Add({.kind = engine::InputKind::TouchMove, .finger = 300 + finger, .x = x + 8, .y = y, .timestamp = at});
      script.Add({.kind = engine::InputKind::TouchUp, .finger = 300 + finger, .x = x + 8, .y = y, .timestamp = at});
    }
  }

  // Allocations of one frame with the burst, the clock reads and a cue.
  long long SteadyFrame() {
    double now = engine::Time::RealTime();
    ScriptBurst(now + 1e-3);
    game->celebration->Gain = 0.5f;
    long long before = ThreadAllocations();
    Frame();
    double sum = 0;
    for (int i = 0; i < 100; ++i) {
      sum += game->audioClock->AudioNow() + game->audioClock->Now() + game->audioClock->AtInput(now);
      sum += game->audioClock->VisualNow();
    }
    game->celebration->Cue(i_++ % 2 == 0 ? "row" : "crack", 1);
    long long used = ThreadAllocations() - before;
    EXPECT_TRUE(std::isfinite(sum));
    return used;
  }

  int i_ = 0;
};

TEST_F(SteadyFrameTest, APlayingRunsFrameAllocatesNothing) {
  Boot();
  game->profile->freeRun = true;
  StartRun();
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > 6 && game->input->Accepting(); }, 120 * 20));
  // Warm-up: the first frames size the queues and lists once, the HUD's texts and batch at the
  // longest caption of each kind (the first passed note's judgement among them).
  for (int i = 0; i < 120; ++i) SteadyFrame();
  for (int i = 0; i < 360; ++i) EXPECT_EQ(SteadyFrame(), 0) << "frame " << i;
  EXPECT_TRUE(game->playing);
  EXPECT_FALSE(game->paused);
  EXPECT_GT(game->session->Misses(), 3) << "the notes passed unplayed, judged on the way";
}

// A drawn frame of the practice page, whose rhythm map breathes and so rebuilds its mesh every
// frame, allocates nothing once the page has been drawn a while.
TEST_F(SteadyFrameTest, ADrawnFrameWithASongMapAllocatesNothing) {
  Boot();
  game->PracticeScreen();
  ASSERT_NE(game->practiceWaveMap.Get(), nullptr);
  app->SetRenderFrameInterval(1);
  Frame(90);
  for (int i = 0; i < 60; ++i) {
    long long before = ThreadAllocations();
    Frame();
    EXPECT_EQ(ThreadAllocations() - before, 0) << "frame " << i;
  }
  EXPECT_EQ(game->shellPage, "practice");
}

}  // namespace
}  // namespace tiko::test

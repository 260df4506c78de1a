// How a run answers the player on the real headless game: the haptic pattern of a press on an
// empty lane and of a press that starts a hold, and the pause that turning the phone brings.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/session/RhythmSession.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/run/RunTestApp.h"

namespace tiko {
namespace {

class RunResponseTest : public test::RunDirectorTest {
 protected:
  // The first note of `kind` after `from` seconds.
  int FirstAfter(const std::string& kind, double from) const {
    const RhythmSession& s = *game->session;
    for (int n = 0; n < s.Count(); ++n)
      if (s.KindAt(n) == kind && s.TimeAt(n) > from) return n;
    return -1;
  }

  // Whether no note of the lane lies within `margin` seconds of song time t.
  bool LaneFree(int lane, double t, double margin) const {
    const RhythmSession& s = *game->session;
    for (int n = 0; n < s.Count(); ++n)
      if (s.LaneAt(n) == lane && std::fabs(s.TimeAt(n) - t) < margin) return false;
    return true;
  }

  const std::vector<std::pair<std::int32_t, std::int32_t>>& Plays() { return Platform().haptics->plays; }
};

TEST_F(RunResponseTest, APressOnAnEmptyLaneBuzzesTheStartPatternAndAHoldStartItsOwn) {
  Boot();
  StartRun();
  ASSERT_TRUE(game->profile->haptics);
  ASSERT_TRUE(RunUntil([&] { return game->entranceStarted < 0; }, 120 * 5));
  int hold = FirstAfter("hold", game->audioClock->AudioNow() + 2);
  ASSERT_GE(hold, 0);
  const RhythmSession& s = *game->session;
  double empty = -1;
  for (double t = game->audioClock->AudioNow() + 0.5; t < s.TimeAt(hold) - 0.5 && empty < 0; t += 0.05)
    if (LaneFree(0, t, 0.6)) empty = t;
  ASSERT_GE(empty, 0) << "lane 0 has a free moment before the hold";
  engine::Vector2 at = game->stage->StrikeScreenPoint(0);
  app->Script().Tap(9, at.x, at.y, Player().RealAt(empty), 0.03);
  std::size_t before = Plays().size();
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > empty + 0.1; }, 120 * 5));
  ASSERT_EQ(Plays().size(), before + 1);
  EXPECT_EQ(Plays().back().second, 0) << "the start pattern for a press that hits nothing";
  ScriptNote(hold);
  before = Plays().size();
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > s.TimeAt(hold) + 0.05; }, 120 * 10));
  ASSERT_GE(Plays().size(), before + 1);
  EXPECT_EQ(Plays()[before].second, 2) << "a hold started PerfectPlus, and no start pattern before it";
}

TEST_F(RunResponseTest, TurningThePhoneDuringARunPausesIt) {
  Boot();
  StartRun();
  ASSERT_TRUE(RunUntil([&] { return game->entranceStarted < 0; }, 120 * 5));
  app->SetWindowSize(480, 270);
  Frame(2);
  EXPECT_TRUE(game->paused);
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_EQ(game->lastPauseReason, "Kurze Pause.");
}

}  // namespace
}  // namespace tiko

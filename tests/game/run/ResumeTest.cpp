// Pausing and resuming a run on the real headless game: a finger held through the pause goes on
// with its hold once the count-down ends and the play stays flawless; at rate 0.8 the count-down
// runs longer; a pause in the completion moment starts that moment afresh; a pause during the
// menu's fade keeps the menu; and the count-in and completion with and without reduced effects.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/run/RunTestApp.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

class ResumeTest : public test::RunDirectorTest {
 protected:
  // The first plain hold after the count-in that lasts long enough to pause in its middle.
  int LongHold() const {
    const RhythmSession& s = *game->session;
    for (int n = 0; n < s.Count(); ++n)
      if (s.KindAt(n) == "hold" && s.TimeAt(n) > 6 && s.EndAt(n) - s.TimeAt(n) >= 0.8) return n;
    return -1;
  }

  // The first song time from `from` on with no other note within 0.1 s: a pause there cuts no
  // tap in two.
  double QuietMoment(int hold, double from) const {
    const RhythmSession& s = *game->session;
    for (bool clash = true; clash;) {
      clash = false;
      for (int n = 0; n < s.Count(); ++n) {
        if (n == hold || std::fabs(s.TimeAt(n) - from) >= 0.1) continue;
        from = s.TimeAt(n) + 0.1;
        clash = true;
      }
    }
    return from;
  }

  static std::string PauseTimeLine(engine::RectTransform& menu) {
    for (engine::Text* t : menu.Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText().rfind("STAND IM SONG · ", 0) == 0) return t->GetText();
    return "";
  }
};

TEST_F(ResumeTest, AFingerHeldThroughThePauseGoesOnWithItsHold) {
  Boot();
  StartRun();
  int hold = LongHold();
  ASSERT_GE(hold, 0) << "the easy chart has a long hold";
  const RhythmSession& s = *game->session;
  double pauseAt = QuietMoment(hold, (s.TimeAt(hold) + s.EndAt(hold)) / 2);
  ASSERT_LT(pauseAt, s.EndAt(hold) - 0.2);
  // Flawless up to the pause; the hold itself is pressed and kept down across it.
  for (int n = 0; n < s.Count(); ++n)
    if (s.TimeAt(n) < pauseAt) ScriptNote(n, n == hold);
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() >= pauseAt; }, 120 * 40));
  PressEscape();
  ASSERT_TRUE(game->paused);
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_EQ(ResumeWithWeiter(), (std::vector<std::string>{"3", "2", "1"}));
  // The held finger is adopted when input opens and pressed on its lane as the hold resumes.
  ASSERT_TRUE(RunUntil([&] { return game->carriedFingers.empty(); }, 120));
  EXPECT_TRUE(game->session->LaneHeld(s.LaneAt(hold)));
  ScriptRelease(hold, 0);
  ScriptFlawless(pauseAt);
  PlayToEnd();
  const TikoRun& run = game->lastRun.value();
  EXPECT_EQ(run.misses, 0);
  EXPECT_EQ(run.perfect + run.good, 0) << "only PerfectPlus";
  EXPECT_EQ(run.score, run.maxScore);
}

TEST_F(ResumeTest, AtRateZeroPointEightTheCountDownStartsAtFour) {
  Boot();
  game->practiceTempo = 0.8f;
  StartRun(true);
  EXPECT_FLOAT_EQ(game->runRate, 0.8f);
  ASSERT_TRUE(RunUntil([&] { return game->entranceStarted < 0; }, 120 * 5));
  PressEscape();
  ASSERT_TRUE(game->paused);
  // 1.5 s of song time at rate 0.8 take 1.875 s: the "3" that resuming writes, then the frames
  // count 4, 3, 2, 1 ("Weiter" resumes the same way; its frame shows the 4 at once).
  game->TogglePause();
  ASSERT_TRUE(game->resuming);
  EXPECT_EQ(CountDown({game->resumeText->GetText()}), (std::vector<std::string>{"3", "4", "3", "2", "1"}));
}

TEST_F(ResumeTest, APauseInTheCompletionMomentStartsItAfresh) {
  Boot();
  StartRun();
  ScriptFlawless();
  ASSERT_TRUE(RunUntil([&] { return game->completionUntil > 0; }, 120 * 120));
  Frame(60);
  float first = game->completionStarted;
  app->SetFocused(false);
  Frame();
  ASSERT_TRUE(game->paused);
  EXPECT_TRUE(game->completionPaused);
  EXPECT_EQ(game->completionUntil, 0);
  EXPECT_EQ(game->lastPauseReason, "Pausiert · Anruf oder Systemton");
  // The clock reads 0 now: the page shows the song at its end.
  EXPECT_NE(PauseTimeLine(*game->menu).find("(100 %)"), std::string::npos) << PauseTimeLine(*game->menu);
  app->SetFocused(true);
  Frame();
  ASSERT_TRUE(TapWeiter());
  ASSERT_TRUE(RunUntil([&] { return game->completionUntil > 0; }, 30));
  EXPECT_FALSE(game->paused);
  EXPECT_FALSE(game->resuming) << "no count-down: the song is over";
  EXPECT_GT(game->completionStarted, first + 0.4f);
  EXPECT_NEAR(game->completionUntil - game->completionStarted, 2.6f, 1e-5);
  EXPECT_EQ(game->momentTitle->GetText(), "DIAMANT");
  PlayToEnd();
  EXPECT_EQ(game->sentPlayStatReasons, std::vector<std::string>{"complete"});
  EXPECT_EQ(game->lastRun->misses, 0);
}

TEST_F(ResumeTest, APauseDuringTheMenuFadeLeavesTheMenuVisibleAndOpaque) {
  Boot();
  game->Collection();  // not home: the menu fades out once the run plays
  Frame(70);           // the boot screen has left
  StartRun();
  auto* fade = game->menu->Owner().GetComponent<engine::CanvasGroup>();
  ASSERT_NE(fade, nullptr);
  Frame(6);
  ASSERT_TRUE(game->menu->Owner().ActiveSelf());
  ASSERT_LT(fade->Alpha(), 1) << "the fade is under way";
  app->SetFocused(false);
  Frame(60);
  EXPECT_TRUE(game->paused);
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_TRUE(game->menu->Owner().ActiveSelf());
  EXPECT_EQ(fade->Alpha(), 1);
  EXPECT_TRUE(fade->BlocksRaycasts());
}

// With reduced effects the count-in does not pop and the completion medal stands still.
TEST_F(ResumeTest, ReducedEffectsKeepTheCountInAndTheMedalStill) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced effects" : "full effects");
    Boot();
    game->profile->reducedEffects = reduced;
    StartRun();
    ScriptFlawless();
    float pop = 1;
    while (game->entranceStarted > 0) {
      pop = std::max(pop, game->momentRoot->Owner().LocalScale().x);
      Frame();
    }
    EXPECT_EQ(pop > 1.001f, !reduced);
    ASSERT_TRUE(RunUntil([&] { return game->completionUntil > 0; }, 120 * 120));
    ASSERT_NE(game->momentMedal, nullptr);
    Frame();
    float low = 100, high = 0;
    while (game->completionUntil > 0) {
      float scale = game->momentMedal->Owner().LocalScale().x;
      low = std::min(low, scale), high = std::max(high, scale);
      Frame();
    }
    EXPECT_EQ(high - low > 0.01f, !reduced);
    EndInFreshFolder();
  }
}

}  // namespace
}  // namespace tiko

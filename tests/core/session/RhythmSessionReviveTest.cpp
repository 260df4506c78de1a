/*
 * Checks how a session freezes at a failing miss, how Revive takes it back, and how held notes
 * survive an interruption. With StopOnMiss set, the first miss stores the failure and blocks
 * further judging; Revive undoes that miss and returns the time to resume from, 0.8 s before the
 * failed note. Notes still held then, or after Suspend, wait for a new press for 0.8 s before they
 * are given up. Judged is raised in the middle of an advance, so the last tests call back into the
 * session from its handlers.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

TEST(RhythmSessionReviveTest, WithoutStopOnMissNothingFails) {
  RhythmSession session = Session(Taps(3));
  session.Advance(10);
  EXPECT_EQ(session.Misses(), 3);
  EXPECT_FALSE(session.KnockedOut());
  // There is no failure to take back, so Revive is refused.
  EXPECT_THROW(session.Revive(), InvalidOperation);
}

TEST(RhythmSessionReviveTest, TapFailureAndRevive) {
  std::vector<NoteData> notes = Taps(12, 1.0);  // taps at 1..12 s
  RhythmSession session = Session(notes);
  session.StopOnMiss = true;
  for (int i = 0; i < 11; ++i) session.Tap(0, 1.0 + i);
  const int score = session.Score();
  const int combo = session.Combo();
  const int multiplier = session.Multiplier();
  const int tierHits = session.TierHits();
  // The tap at 12.0 can be hit until 12.34, so by 12.5 it is missed.
  session.Advance(12.5);
  EXPECT_TRUE(session.KnockedOut());
  EXPECT_EQ(session.FailureIndex(), 11);
  // The failure time is when the note was due, not when the miss was noticed.
  EXPECT_EQ(session.FailureTime(), 12.0);
  EXPECT_EQ(session.Combo(), 0);

  // Frozen: later advances and presses change nothing and raise nothing.
  JudgementLog log(session);
  session.AdvanceFrame(20);
  EXPECT_EQ(session.Press(1, 0, 20).Grade, Grade::None);
  EXPECT_TRUE(log.seen.empty());
  EXPECT_FALSE(session.CarriedPressDue(0, 12));
  session.CompleteTimeline(100);

  // 12.0 - 0.8 = 11.2, which gives the player a short run-up.
  EXPECT_DOUBLE_EQ(session.Revive(), 11.2);
  EXPECT_FALSE(session.KnockedOut());
  EXPECT_EQ(session.StateAt(11), NoteState::Pending);
  EXPECT_EQ(session.FinalGradeAt(11), Grade::None);
  EXPECT_EQ(session.Misses(), 0);
  // The miss had set the combo to 0. Revive brings back the values from just before it, so the run
  // goes on as if the miss had not happened.
  EXPECT_EQ(session.Combo(), combo);
  EXPECT_EQ(session.Multiplier(), multiplier);
  EXPECT_EQ(session.TierHits(), tierHits);
  EXPECT_EQ(session.Score(), score);
  // The failure time stays readable after the revive.
  EXPECT_EQ(session.FailureTime(), 12.0);
  EXPECT_EQ(session.Tap(0, 12.0).Grade, Grade::PerfectPlus);
  EXPECT_TRUE(session.Settled());
}

TEST(RhythmSessionReviveTest, EarlyFailureRevivesFromZero) {
  RhythmSession session = Session(Taps(1, 0.5));
  session.StopOnMiss = true;
  session.Advance(1);
  // 0.5 - 0.8 would be negative, so the start of the song is used.
  EXPECT_EQ(session.Revive(), 0.0);
}

TEST(RhythmSessionReviveTest, BrokenHoldRevivesBeforeItsHead) {
  RhythmSession session = Session({Note(0, 0, 20.0, "hold", 23.0)});
  session.StopOnMiss = true;
  session.Press(1, 0, 20.0);
  session.Release(1, 21.0, false);
  const int ticks = session.HoldTicks();
  EXPECT_EQ(ticks, 4);  // 20.25 to 21.0
  const int score = session.Score();
  EXPECT_TRUE(session.KnockedOut());
  EXPECT_EQ(session.FailureTime(), 21.0);
  // The hold broke at 21.0, but the resume time is taken from its head: 20.0 - 0.8 = 19.2. The
  // head has to be pressed again.
  EXPECT_DOUBLE_EQ(session.Revive(), 19.2);
  EXPECT_EQ(session.Press(2, 0, 20.0).Grade, Grade::Started);
  EXPECT_EQ(session.Score(), score);  // no second head
  session.Advance(21.0);
  EXPECT_EQ(session.HoldTicks(), ticks);  // ticks paid before the failure are not paid again
  // 21.25 is the first tick not paid before the failure, so it earns again.
  session.Advance(21.25);
  EXPECT_EQ(session.HoldTicks(), ticks + 1);
}

TEST(RhythmSessionReviveTest, HeldNoteOfAnotherLaneMustBeTakenUpAgain) {
  RhythmSession session = Session({Note(0, 2, 9.0, "hold", 14.0), Note(1, 0, 12.0)});
  session.StopOnMiss = true;
  session.Press(5, 2, 9.0);
  session.Advance(12.5);  // the tap fails while the hold is held
  EXPECT_TRUE(session.KnockedOut());
  // The failed note is the tap at 12.0, not the hold, so play resumes at 11.2 and the hold has
  // until 11.2 + 0.8 = 12.0 to be taken up.
  EXPECT_EQ(session.Revive(), 11.2);
  // Not taken up again by 12.0 (+ 0.1 grace for a lane without input): given up.
  session.AdvanceFrame(12.1);
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  session.AdvanceFrame(12.1005);
  EXPECT_TRUE(session.KnockedOut());
  // The index now names the hold: the abandoned note is a failure of its own.
  EXPECT_EQ(session.FailureIndex(), 0);

  RhythmSession again = Session({Note(0, 2, 9.0, "hold", 14.0), Note(1, 0, 12.0)});
  again.StopOnMiss = true;
  again.Press(5, 2, 9.0);
  again.Advance(12.5);
  again.Revive();
  // The lane waits for a finger to take its hold up again. The press at 11.5 continues note 0 and
  // does not start a new one.
  EXPECT_TRUE(again.CarriedPressDue(2, 11.5));
  EXPECT_EQ(again.Press(6, 2, 11.5), (Judgement{0, 2, Grade::Started, 0}));
  again.Tap(0, 12.0);
  again.Advance(14.0);
  EXPECT_EQ(again.StateAt(0), NoteState::Hit);
  EXPECT_FALSE(again.KnockedOut());
}

TEST(RhythmSessionReviveTest, SuspendGivesUpAtTheDeadline) {
  for (bool frame : {false, true}) {
    RhythmSession session = Session({Note(0, 1, 9.0, "hold", 14.0)});
    session.Press(1, 1, 9.0);
    session.Suspend(10.0);
    const int ticks = session.HoldTicks();
    // The deadline is 10.0 + 0.8. AdvanceFrame allows 0.1 s more than Advance, so that a press
    // arriving late in the same frame can still count. The limit itself is still in time, and
    // 0.0005 s later is not.
    const double limit = frame ? 10.9 : 10.8;
    auto advance = [&](double t) { frame ? session.AdvanceFrame(t) : session.Advance(t); };
    advance(limit);
    EXPECT_EQ(session.StateAt(0), NoteState::Active) << frame;
    EXPECT_EQ(session.HoldTicks(), ticks) << frame;  // suspended notes earn no ticks
    advance(limit + 0.0005);
    EXPECT_EQ(session.StateAt(0), NoteState::Miss) << frame;
  }
}

TEST(RhythmSessionReviveTest, SuspendedSecuredHoldIsGivenUpAsGood) {
  RhythmSession session = Session({Note(0, 1, 9.0, "hold", 10.5)});
  session.Press(1, 1, 9.0);
  session.Advance(10.2);
  session.Suspend(10.2);
  // The deadline was 11.0. The hold had been kept to 0.3 s before its end, which earns Good, where
  // the long hold in the test above became a miss.
  session.Advance(11.5);
  EXPECT_EQ(session.FinalGradeAt(0), Grade::Good);
}

TEST(RhythmSessionReviveTest, NoteThatFailedWhileSuspendedComesBackUnsuspended) {
  RhythmSession session = Session({Note(0, 1, 9.0, "hold", 14.0)});
  session.StopOnMiss = true;
  session.Press(1, 1, 9.0);
  session.Suspend(10.0);
  session.Advance(11.0);  // given up: the failure
  ASSERT_TRUE(session.KnockedOut());
  // Counted from the head at 9.0, not from the suspension at 10.0.
  EXPECT_DOUBLE_EQ(session.Revive(), 8.2);
  session.Press(2, 1, 9.0);
  session.Advance(14.0);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
  EXPECT_FALSE(session.KnockedOut());
  // Four ticks were paid up to 10.0. More than four shows that the note earns again and did not
  // stay suspended.
  EXPECT_GT(session.HoldTicks(), 4);
}

TEST(RhythmSessionReviveTest, RevivedHoldSwipeMeasuresItsSwipeFromTheNewPress) {
  RhythmSession session = Session({Note(0, 0, 10.0, "hold_swipe", 11.0, 2)});
  session.StopOnMiss = true;
  session.Press(1, 0, 10.0);
  session.Move(1, 0, -0.3, 10.3);  // the finger slid down before the finish
  session.Release(1, 10.4, false);
  ASSERT_TRUE(session.KnockedOut());
  session.Revive();
  session.Press(2, 0, 10.0);
  // Measured from the old finger's -0.3 this would be a movement of 0.31 and would finish the
  // swipe. Measured from the new press it is 0.01.
  session.Move(2, 0, 0.01, 10.7);  // the new finger has barely moved: no swipe
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  session.Move(2, 0, 0.2, 10.9);
  EXPECT_TRUE(session.GestureCompletedAt(0));
}

TEST(RhythmSessionReviveTest, FailedRunEarnsNoSectionBonus) {
  ChartData chart = Chart(Taps(13, 1.0, 0.5));
  SongSection section;
  section.end = 20;
  chart.sections = std::vector<SongSection>{section};
  RhythmSession session(chart, 0.34, 0.21);
  session.StopOnMiss = true;
  // Twelve taps up to 6.5 are played and the thirteenth, at 7.0, is left to fail.
  for (int i = 0; i < 12; ++i) session.Tap(0, 1.0 + i * 0.5);
  session.Advance(8.0);
  ASSERT_TRUE(session.KnockedOut());
  // The section ends at 20, so this passes its end, but a frozen run is paid nothing. The same
  // call after the revive clears it, so the first one must not mark the section as done.
  session.CompleteTimeline(30);
  EXPECT_EQ(session.SectionBonus(), 0);
  session.Revive();
  session.Tap(0, 7.0);
  session.CompleteTimeline(30);
  EXPECT_EQ(session.SectionsCleared(), 1);
}

// A knock-out handler suspends the session from inside the miss raised during an advance.
TEST(RhythmSessionReviveTest, HandlersMayCallBackDuringAnAdvance) {
  RhythmSession session = Session({Note(0, 2, 1.0, "hold", 4.0), Note(1, 0, 2.0), Note(2, 1, 2.0)});
  session.StopOnMiss = true;
  int misses = 0;
  auto token = session.Judged.Subscribe([&](Judgement j) {
    if (j.Grade != Grade::Miss) return;
    misses += 1;
    // The failure is already recorded when the handler runs, so it can ask for it and suspend the
    // session at once.
    if (session.KnockedOut()) session.Suspend(2.5);
  });
  session.Press(1, 2, 1.0);
  // Both taps are overdue at 2.34. The first miss freezes the session, so the second tap must stay
  // pending although the same advance would have reached it.
  session.AdvanceFrame(2.6);
  EXPECT_EQ(misses, 1);  // frozen right after the failing miss
  EXPECT_TRUE(session.KnockedOut());
  EXPECT_EQ(session.FailureIndex(), 1);
  EXPECT_EQ(session.StateAt(2), NoteState::Pending);
  EXPECT_FALSE(session.LaneHeld(0));
  // The suspended hold still occupies its lane and waits for a new finger.
  EXPECT_TRUE(session.LaneHeld(2));
  EXPECT_EQ(session.Revive(), 1.2);
  session.Judged.Unsubscribe(token);
  // Play resumes at 1.2, so the hold has to be taken up by 2.0; 1.5 is in time.
  EXPECT_EQ(session.Press(7, 2, 1.5).Grade, Grade::Started);
  session.Tap(0, 2.0);
  session.Tap(1, 2.0);
  session.Advance(4.0);
  EXPECT_TRUE(session.Settled());
  EXPECT_EQ(session.Misses(), 0);
}

TEST(RhythmSessionReviveTest, HandlersMayUnsubscribeAndPressMidAdvance) {
  RhythmSession session = Session({Note(0, 0, 1.0), Note(1, 1, 1.0), Note(2, 2, 1.2), Note(3, 3, 3.0)});
  int first = 0;
  int second = 0;
  // Declared before the subscription because the handler captures it by reference and needs its
  // final value when it first runs.
  Event<Judgement>::Token token = 0;
  token = session.Judged.Subscribe([&](Judgement) {
    first += 1;
    session.Judged.Unsubscribe(token);
  });
  session.Judged.Subscribe([&](Judgement j) {
    second += 1;
    // The tap raises a further judgement while the first miss is still being delivered.
    if (j.Grade == Grade::Miss && j.NoteIndex == 0) session.Tap(2, 1.2);  // call back in
  });
  session.Advance(2.0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(session.StateAt(0), NoteState::Miss);
  EXPECT_EQ(session.StateAt(1), NoteState::Miss);
  // Note 2 would be overdue at 1.54, within this advance. The handler has hit it by then, so the
  // advance must look at its current state and not miss it as well.
  EXPECT_EQ(session.StateAt(2), NoteState::Hit);
  EXPECT_EQ(session.StateAt(3), NoteState::Pending);
  // The miss of note 0, the hit made from inside the handler and the miss of note 1. Removing the
  // first handler during delivery must not make the second one skip a call.
  EXPECT_EQ(second, 3);
  EXPECT_EQ(session.Misses(), 2);
  EXPECT_EQ(session.Hits(), 1);
}

}  // namespace
}  // namespace tiko

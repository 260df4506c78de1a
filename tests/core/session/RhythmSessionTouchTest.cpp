/*
 * Drives a RhythmSession with presses, moves and releases at chosen song times and checks both the
 * judgement answered and the state the note is left in. A case builds a small chart, feeds it
 * touches in time order, and calls Advance where the passing of time alone should settle
 * something. The contact number ties a Move or Release to the Press that began it, while Tap needs
 * only a lane. Unless a case passes its own windows, a head may be hit from 0.21 s before to 0.34
 * s after its time, and many expectations sit just on either side of such a limit.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

TEST(RhythmSessionTouchTest, PressWithoutNotesInReachIsNeutral) {
  RhythmSession session = Session(Taps(1, 5.0));
  JudgementLog log(session);
  EXPECT_EQ(session.Press(1, 2, 1.0), (Judgement{-1, 2, Grade::None, 0}));
  EXPECT_EQ(session.Tap(0, 1.0), (Judgement{-1, 0, Grade::None, 0}));
  // A neutral answer is still raised through Judged, so both calls above show up in the log.
  EXPECT_EQ(log.seen.size(), 2u);
  // Bad input answers without an event.
  EXPECT_EQ(session.Press(1, 4, 1.0).Grade, Grade::None);
  EXPECT_EQ(session.Tap(-1, 1.0).Grade, Grade::None);
  EXPECT_EQ(session.Press(1, 0, std::numeric_limits<double>::quiet_NaN()).Grade, Grade::None);
  EXPECT_EQ(log.seen.size(), 2u);
}

TEST(RhythmSessionTouchTest, EarlyPressesCountOnceAsExtras) {
  RhythmSession session = Session(Taps(1, 1.0));
  // 0.25 s ahead is outside the 0.21 s early window but close enough to name the note, so the
  // press is Early and leaves the note pending.
  Judgement first = session.Tap(0, 0.75);
  EXPECT_EQ(first.Grade, Grade::Early);
  EXPECT_EQ(first.NoteIndex, 0);
  EXPECT_NEAR(first.Error, -0.25, 1e-12);
  EXPECT_EQ(session.Extras(), 1);
  EXPECT_EQ(session.Tap(0, 0.76).Grade, Grade::Early);
  // A second early press on the same note answers Early again but adds no further extra.
  EXPECT_EQ(session.Extras(), 1);
  EXPECT_EQ(session.StateAt(0), NoteState::Pending);
  // 0.2 s ahead is inside the window, and the two Early answers have not used the note up.
  Judgement hit = session.Tap(0, 0.8);
  EXPECT_EQ(hit.Grade, Grade::Good);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
}

TEST(RhythmSessionTouchTest, LatePressNearAMissedNote) {
  // The late window is cut to 0.135 s so that a press 0.2 s after the head comes too late to hit
  // but is still near enough to be answered Late.
  RhythmSession session = Session(Taps(1, 1.0), 60, 0.135);
  Judgement j = session.Tap(0, 1.2);  // expires the note first, then answers with Late
  EXPECT_EQ(session.StateAt(0), NoteState::Miss);
  EXPECT_EQ(j.Grade, Grade::Late);
  EXPECT_EQ(j.NoteIndex, 0);
  EXPECT_NEAR(j.Error, 0.2, 1e-12);
  EXPECT_EQ(session.Extras(), 0);
  EXPECT_EQ(session.Tap(0, 1.27).Grade, Grade::None);  // more than 0.26 s away
}

TEST(RhythmSessionTouchTest, EqualDistanceJudgesTheLaterNote) {
  // Windows of one lane never overlap away from each other, so equal distance means equal times.
  RhythmSession session = Session({Note(0, 0, 1.0), Note(1, 0, 1.0)});
  // Both notes are 0.01 s away. The higher index is taken first, which leaves note 0 for the next
  // tap.
  Judgement j = session.Tap(0, 1.01);
  EXPECT_EQ(j.NoteIndex, 1);
  EXPECT_EQ(session.StateAt(0), NoteState::Pending);
  EXPECT_EQ(session.Tap(0, 1.02).NoteIndex, 0);
}

// Ticks lie on a quarter-second grid counted from the note's head, not from the press. A press at
// 1.3 therefore gets its first tick at 1.5 and not at 1.55.
TEST(RhythmSessionTouchTest, FirstHoldTickFollowsThePress) {
  RhythmSession late = Session({Note(0, 0, 1.0, "hold", 3.0)});
  std::vector<int> ticks;
  // Packs note and lane into one number, so note 0 on lane 0 is recorded as 0.
  late.HoldTicked.Subscribe([&](int note, int lane) { ticks.push_back(note * 10 + lane); });
  late.Press(1, 0, 1.3);
  late.Advance(1.49);
  EXPECT_EQ(late.HoldTicks(), 0);
  late.Advance(1.5);
  EXPECT_EQ(late.HoldTicks(), 1);
  EXPECT_EQ(ticks, std::vector<int>{0});

  // Pressing 0.1 s early does not pull the first tick forward: it comes at 1.25 for both presses,
  // not at 1.15.
  for (double press : {1.0, 0.9}) {
    RhythmSession session = Session({Note(0, 1, 1.0, "hold", 3.0)});
    session.Press(1, 1, press);
    session.Advance(1.2499);
    EXPECT_EQ(session.HoldTicks(), 0) << press;
    session.Advance(1.25);
    EXPECT_EQ(session.HoldTicks(), 1) << press;
  }
}

// The head is hit exactly, so the grade depends on the let-go alone. Releasing 0.1 s before the
// end keeps the head's PerfectPlus, 0.3 s lowers it to Good, and 0.5 s is a Miss. A canceled touch
// gets no more than Good, even 0.1 s before the end.
TEST(RhythmSessionTouchTest, HoldReleaseLadder) {
  struct Case {
    double before;  // seconds before the end
    bool canceled;
    NoteState state;
    Grade grade;
  };
  for (auto c : std::vector<Case>{{0.1, false, NoteState::Hit, Grade::PerfectPlus},
                                  {0.3, false, NoteState::Hit, Grade::Good},
                                  {0.5, false, NoteState::Miss, Grade::Miss},
                                  {0.3, true, NoteState::Hit, Grade::Good},
                                  {0.5, true, NoteState::Miss, Grade::Miss},
                                  {0.1, true, NoteState::Hit, Grade::Good}}) {
    RhythmSession session = Session({Note(0, 0, 1.0, "hold", 3.0)});
    session.Press(1, 0, 1.0);
    session.Release(1, 3.0 - c.before, c.canceled);
    EXPECT_EQ(session.StateAt(0), c.state) << c.before << c.canceled;
    EXPECT_EQ(session.FinalGradeAt(0), c.grade) << c.before << c.canceled;
  }
}

TEST(RhythmSessionTouchTest, SecuredHoldSwipeDetachesAndIsTakenUp) {
  RhythmSession session = Session({Note(0, 0, 1.0, "hold_swipe", 2.0, 2)});
  JudgementLog log(session);
  session.Press(1, 0, 1.0);
  session.Release(1, 1.7, false);  // secured (within 0.38 s of the end), no swipe yet
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  EXPECT_TRUE(session.CarriedPressDue(0, 1.8));
  // The new contact continues the same note, so the answer is Started with error 0 rather than a
  // second judgement of the head.
  EXPECT_EQ(session.Press(2, 0, 1.8), (Judgement{0, 0, Grade::Started, 0}));
  session.Move(2, 0, 0.2, 1.95);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
  EXPECT_TRUE(session.GestureCompletedAt(0));
  EXPECT_EQ(session.FinalGradeAt(0), Grade::Perfect);  // swiped 0.05 s before the end

  // Never taken up: it settles as Good after its end plus the late window.
  RhythmSession waiting = Session({Note(0, 0, 1.0, "hold_swipe", 2.0, 2)});
  waiting.Press(1, 0, 1.0);
  waiting.Release(1, 1.7, false);
  // The end at 2.0 plus the late window of 0.34 s gives 2.34. The note is still open at exactly
  // that time and settles only once it has passed.
  waiting.Advance(2.34);
  EXPECT_EQ(waiting.StateAt(0), NoteState::Active);
  waiting.Advance(2.3405);
  EXPECT_EQ(waiting.FinalGradeAt(0), Grade::Good);
}

// A press that could take up the detached hold-swipe goes to the nearer tap instead. The
// hold-swipe is settled at that moment rather than left waiting for its late window.
TEST(RhythmSessionTouchTest, NearerPendingNoteWinsOverADetachedHoldSwipe) {
  RhythmSession session = Session({Note(0, 0, 1.0, "hold_swipe", 2.0, 2), Note(1, 0, 2.3)});
  session.Press(1, 0, 1.0);
  session.Release(1, 1.7, false);
  Judgement j = session.Press(2, 0, 2.2);  // 0.1 s from the tap, 0.2 s from the hold's end
  EXPECT_EQ(j.NoteIndex, 1);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);  // given up as Good (secured)
  EXPECT_EQ(session.FinalGradeAt(0), Grade::Good);
}

// The head and the swipe are both timed and the weaker of the two sets the final grade. A head
// 0.06 s late gives Perfect although the swipe is exact, and a swipe 0.1 s early does the same to
// an exact head.
TEST(RhythmSessionTouchTest, HoldSwipeGrades) {
  struct Case {
    double press, swipe;
    Grade grade;
  };
  for (auto c : std::vector<Case>{{1.0, 2.0, Grade::PerfectPlus},
                                  {1.0, 1.9, Grade::Perfect},
                                  {1.06, 2.0, Grade::Perfect},
                                  {1.2, 2.0, Grade::Good}}) {
    RhythmSession session = Session({Note(0, 2, 1.0, "hold_swipe", 2.0, 1)});
    session.Press(1, 2, c.press);
    session.Move(1, -0.1, 0, 1.5);  // before the finish: only the baseline moves
    EXPECT_EQ(session.StateAt(0), NoteState::Active);
    session.Move(1, -0.2, 0, c.swipe - 0.01);  // further left: the baseline follows
    // Travel is measured from the leftmost point reached, -0.2, and not from where the finger came
    // down. At -0.03 that makes 0.17, short of the 0.18 a sideways swipe needs, and the step to
    // -0.02 completes it.
    session.Move(1, -0.03, 0, c.swipe);        // 0.17 from the baseline: not enough
    EXPECT_EQ(session.StateAt(0), NoteState::Active) << c.press;
    session.Move(1, -0.02, 0, c.swipe);
    EXPECT_EQ(session.FinalGradeAt(0), c.grade) << c.press << " " << c.swipe;
  }
}

// Sideways swipes need 0.18 of travel and vertical ones 0.15, with the sign matching the
// direction. Drift across raises the need: with 0.4 of it, 0.2 sideways fails while 0.22 passes.
// Direction 0 is matched by no travel, however long.
TEST(RhythmSessionTouchTest, SwipeTravelThresholds) {
  struct Case {
    int direction;
    double x, y;
    bool matches;
  };
  for (auto c : std::vector<Case>{{1, 0.179, 0, false},
                                  {1, 0.18, 0, true},
                                  {1, 0.2, 0.4, false},
                                  {1, 0.22, 0.4, true},
                                  {1, -0.3, 0, false},
                                  {-1, -0.3, 0, true},
                                  {2, 0, 0.15, true},
                                  {2, 0, 0.149, false},
                                  {-2, 0, -0.2, true},
                                  {-2, 0, 0.2, false},
                                  {0, 0.5, 0.5, false}}) {
    EXPECT_EQ(RhythmSession::SwipeMatches(c.direction, c.x, c.y), c.matches) << c.direction << " " << c.x << " " << c.y;
  }
  RhythmSession session = Session({Note(0, 0, 1.0, "swipe", 0, 1)});
  // The press is 0.01 s late and the gesture completes 0.06 s late. The PerfectPlus below comes
  // from the press.
  session.Press(1, 0, 1.01);
  session.Move(1, 0.179, 0, 1.05);
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  session.Move(1, 0.18, 0, 1.06);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
  EXPECT_EQ(session.FinalGradeAt(0), Grade::PerfectPlus);  // a swipe keeps its head's grade
  // Completing the swipe lets go of the finger, so the session no longer knows contact 1 although
  // it was never released.
  EXPECT_FALSE(session.FingerOf(1));
}

TEST(RhythmSessionTouchTest, FingerThatTappedMaySwipeALaterSwipe) {
  RhythmSession session = Session({Note(0, 0, 1.0), Note(1, 0, 3.0, "swipe", 0, 2)});
  session.Press(1, 0, 1.0);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
  ASSERT_TRUE(session.FingerOf(1));
  // The finger stays known after its tap is hit, marked as AfterTap, which is what lets it perform
  // the swipe two seconds later without a new press.
  EXPECT_TRUE(session.FingerOf(1)->AfterTap);
  session.Move(1, 0, 0.05, 2.0);  // nothing near yet: the reference point follows
  EXPECT_EQ(session.FingerOf(1)->Y, 0.05);
  // Counts 0.2 of travel, from the reference point at 0.05 up to 0.25, which passes the 0.15 a
  // vertical swipe needs.
  session.Move(1, 0, 0.25, 3.02);
  EXPECT_EQ(session.StateAt(1), NoteState::Hit);
  EXPECT_TRUE(session.GestureCompletedAt(1));
  EXPECT_EQ(session.FinalGradeAt(1), Grade::PerfectPlus);

  RhythmSession waiting = Session({Note(0, 0, 3.0, "swipe", 0, 2)});
  EXPECT_EQ(waiting.Press(1, 0, 2.6).Grade, Grade::None);  // not in reach yet, finger kept
  waiting.Move(1, 0, 0.3, 3.0);                            // down 0.4 s before: too early
  EXPECT_EQ(waiting.StateAt(0), NoteState::Pending);

  RhythmSession pre = Session({Note(0, 0, 3.0, "swipe", 0, 2)});
  EXPECT_EQ(pre.Press(1, 0, 2.7).Grade, Grade::None);  // a pending swipe ahead: neutral
  EXPECT_EQ(pre.Extras(), 0);
  // This finger came down 0.3 s before the head, against 0.4 s in the case above, and that is near
  // enough for its gesture to count. The gesture is 0.05 s early, hence Perfect.
  pre.Move(1, 0, 0.3, 2.95);
  EXPECT_EQ(pre.StateAt(0), NoteState::Hit);
  EXPECT_EQ(pre.FinalGradeAt(0), Grade::Perfect);  // graded by the gesture's time
}

TEST(RhythmSessionTouchTest, SlideFollowingAndLeavingThePath) {
  // The path drifts from lane 0 to lane 1 over the two seconds of the note, so it stands at 0.25
  // at 1.5 and at 0.5 at 2.0.
  auto slide = [] { return Session({SlideNote(0, 0, 1.0, 3.0, {0, 2}, {0, 1})}); };
  RhythmSession session = slide();
  session.Press(1, 0, 1.0);
  session.Move(1, 0.5, 0, 1.5);  // path at 0.25: on the path
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  // Halfway through, the offset of 0.5 already counts as the next lane.
  EXPECT_EQ(session.LaneNow(0, 2.0), 1);
  session.Move(1, 1.5, 0, 2.0);  // path near 0.5, finger at 1.5: off
  session.Move(1, 1.5, 0, 2.1);
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  // The finger left the path at 2.0. It may stay away for less than 0.125 s, so the note is still
  // active at 2.1 and missed here.
  session.Move(1, 1.5, 0, 2.125);
  EXPECT_EQ(session.StateAt(0), NoteState::Miss);

  RhythmSession back = slide();
  back.Press(1, 0, 1.0);
  back.Move(1, 1.5, 0, 2.0);
  // Returning after 0.1 s ends the time away. If it went on counting, the move at 2.3 would be a
  // miss.
  back.Move(1, 0.5, 0, 2.1);  // back on the path in time
  back.Move(1, 0.55, 0, 2.3);
  EXPECT_EQ(back.StateAt(0), NoteState::Active);
  back.FollowSlides(2.9);
  back.Advance(3.0);
  EXPECT_EQ(back.StateAt(0), NoteState::Hit);

  RhythmSession secured = slide();
  secured.Press(1, 0, 1.0);
  secured.FollowSlides(2.7);
  secured.Move(1, -1, 0, 2.75);
  // The finger has been off for 0.13 s, longer than allowed, but this close to the end leaving
  // counts like a secured let-go and gives Good instead of a Miss.
  secured.Move(1, -1, 0, 2.88);
  EXPECT_EQ(secured.StateAt(0), NoteState::Hit);
  EXPECT_EQ(secured.FinalGradeAt(0), Grade::Good);
}

TEST(RhythmSessionTouchTest, SecondTapGivesTheHeldHoldUp) {
  RhythmSession session = Session({Note(0, 0, 1.0, "hold", 3.0), Note(1, 0, 3.5)});
  session.Tap(0, 1.0);
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  // Note 1 is 1.5 s away and out of reach, so the tap only ends the hold. One second before the
  // end is too early to be secured.
  session.Tap(0, 2.0);  // cancels the hold 1 s before its end
  EXPECT_EQ(session.StateAt(0), NoteState::Miss);
}

TEST(RhythmSessionTouchTest, CarriedPressDueForAWaitingHold) {
  RhythmSession session = Session({Note(0, 2, 2.0, "hold", 3.0), Note(1, 1, 2.0)});
  // A carried finger becomes due with the early window: 0.3 s before the head is too soon, 0.2 s
  // is inside the 0.21 s.
  EXPECT_FALSE(session.CarriedPressDue(2, 1.7));
  EXPECT_TRUE(session.CarriedPressDue(2, 1.8));
  EXPECT_FALSE(session.CarriedPressDue(1, 2.0));  // a tap waits for no carried finger
  // A lane outside the chart's four answers false.
  EXPECT_FALSE(session.CarriedPressDue(5, 2.0));
}

TEST(RhythmSessionTouchTest, InputWithBadNumbersIsIgnored) {
  RhythmSession session = Session({Note(0, 0, 1.0, "swipe", 0, 1)});
  session.Press(1, 0, 1.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  session.Move(1, nan, 0, 1.1);
  // With a valid time this travel would complete the swipe, so the note staying active shows that
  // the whole move was dropped.
  session.Move(1, 0.5, 0, nan);
  session.Release(1, nan, false);
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
}

}  // namespace
}  // namespace tiko

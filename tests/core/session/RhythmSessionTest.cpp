/*
 * Checks the rules of a session one at a time: which charts and windows it accepts, how wide each
 * note's timing window is, how an error in seconds becomes a grade, and when a note changes state.
 * Tests build a session from a few notes, feed it presses and times in increasing order, then read
 * the state back by note index. Times are placed just inside and just outside a limit, so changing
 * a window or a tolerance shows up here first.
 */
#include "core/session/RhythmSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "base/Errors.h"
#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What construction of a chart raises: kind name and message, or "" when accepted.
std::pair<std::string, std::string> Outcome(const ChartData& chart, double late = 0.34) {
  // Only the project's own Error is turned into a result. Any other exception leaves this function
  // and fails the calling test.
  try {
    RhythmSession session(chart, late, 0.21);
    return {"", ""};
  } catch (const Error& error) {
    return {std::string(error.Kind()), error.Message()};
  }
}

TEST(RhythmSessionTest, EmptyChartWithADurationIsAccepted) {
  RhythmSession session(Chart({}, 31536000), 0.34, 0.21);
  EXPECT_EQ(session.Count(), 0);
  // With no notes there is nothing left to judge, so the session is settled from the start. A
  // failure index of -1 means that no note has failed, and both multipliers begin at 1, not 0.
  EXPECT_TRUE(session.Settled());
  EXPECT_EQ(session.MaxPossibleScore(), 0);
  EXPECT_EQ(session.FailureIndex(), -1);
  EXPECT_EQ(session.Multiplier(), 1);
  EXPECT_EQ(session.PeakMultiplier(), 1);
}

// Some charts break two rules at once, and the expected error shows which check comes first: a
// note on lane 7 with an unknown kind is reported for its lane. The number in the unsorted message
// is the note's index, not its id, so ids 4, 2, 4 are reported at 2.
TEST(RhythmSessionTest, ConstructionErrorsInCheckOrder) {
  struct Case {
    const char* name;
    ChartData chart;
    std::string kind;
    std::string message;
  };
  ChartData noNotes;
  noNotes.duration = 10;
  auto hold = [](double time, double end) { return Note(1, 0, time, "hold", end); };
  auto swipe = [](int lane, int direction) { return Note(1, lane, 1.0, "swipe", 0, direction); };
  // The error for a bad path names the note's time, 1.5, where the general note errors name an
  // index.
  NoteData badSlide = SlideNote(1, 0, 1.5, 3.0, {0.001, 1}, {0, 1});
  NoteData unknownOnBadLane = Note(1, 7, 1.0, "flick");
  NoteData absentKind = Note(1, 0, 1.0);
  absentKind.kind.reset();
  const std::string unsorted = "Invalid or unsorted chart note at ";
  std::vector<Case> cases{
      {"notes absent", noNotes, "ArgumentError", "Invalid chart duration or notes."},
      {"zero duration", Chart({}, 0), "ArgumentError", "Invalid chart duration or notes."},
      {"duration not finite", Chart({}, kNaN), "ArgumentError", "Invalid chart duration or notes."},
      {"lane outside", Chart({Note(0, 0, 1), Note(1, 4, 2)}), "ArgumentError", unsorted + "1"},
      {"negative lane", Chart({Note(0, -1, 1)}), "ArgumentError", unsorted + "0"},
      {"time not finite", Chart({Note(0, 0, kNaN)}), "ArgumentError", unsorted + "0"},
      {"unsorted", Chart({Note(0, 0, 2), Note(1, 1, 1.5)}), "ArgumentError", unsorted + "1"},
      {"negative time", Chart({Note(0, 0, -0.5)}), "ArgumentError", unsorted + "0"},
      {"beyond the duration", Chart({Note(0, 0, 61)}), "ArgumentError", unsorted + "0"},
      {"id used twice", Chart({Note(4, 0, 1), Note(2, 1, 1), Note(4, 2, 1)}), "ArgumentError", unsorted + "2"},
      {"lane before kind", Chart({unknownOnBadLane}), "ArgumentError", unsorted + "0"},
      {"unknown kind", Chart({Note(1, 0, 1.0, "flick")}), "UnsupportedOperation", "Unknown note: flick"},
      {"absent kind", Chart({absentKind}), "UnsupportedOperation", "Unknown note: "},
      {"hold too short", Chart({hold(1.0, 1.399)}), "ArgumentError", "Invalid hold duration."},
      {"hold end not finite", Chart({hold(1.0, kNaN)}), "ArgumentError", "Invalid hold duration."},
      {"hold beyond the chart", Chart({hold(59.5, 60.5)}), "ArgumentError", "Invalid hold duration."},
      {"slide path", Chart({badSlide}), "ArgumentError", "Invalid slide path at 1.5"},
      {"swipe direction", Chart({swipe(0, 0)}), "ArgumentError", "Invalid swipe direction."},
      {"swipe direction 3", Chart({swipe(0, 3)}), "ArgumentError", "Invalid swipe direction."},
      {"swipe to the other thumb", Chart({swipe(1, 1)}), "ArgumentError",
       "Horizontal swipe must stay within one thumb's two lanes."},
      {"swipe off the field", Chart({swipe(0, -1)}), "ArgumentError",
       "Horizontal swipe must stay within one thumb's two lanes."},
      {"notes before the window", Chart({Note(0, 9, 1)}), "ArgumentError", unsorted + "0"},
  };
  for (const auto& c : cases) {
    // The named case pairs a bad lane with a late window of 0.1, which is refused by itself, to
    // show that the notes are checked before the window. Wrapping the name in a string compares
    // the text and not the pointers.
    auto [kind, message] = Outcome(c.chart, c.name == std::string("notes before the window") ? 0.1 : 0.34);
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(message, c.message) << c.name;
  }
  // With valid notes the same window of 0.1 is what fails, and with a different error kind. This
  // proves that the combined case above really had two faults to choose from.
  EXPECT_EQ(Outcome(Chart({Note(0, 0, 1)}), 0.1).first, "ArgumentOutOfRange");
}

// The two shortest holds guard the tolerance of the length check: in binary, 1.4 - 1.0 and 0.6 -
// 0.2 both come out slightly under 0.4, so a strict comparison would refuse them. A note exactly
// at the chart's duration of 60 is also allowed.
TEST(RhythmSessionTest, AcceptedCharts) {
  struct Case {
    const char* name;
    std::vector<NoteData> notes;
  };
  for (const auto& c : std::vector<Case>{
           {"hold of exactly 0.4 s", {Note(0, 0, 1.0, "hold", 1.4)}},
           {"hold from 0.2 to 0.6 s", {Note(0, 0, 0.2, "hold", 0.6)}},
           {"same time on two lanes", {Note(0, 0, 1.0), Note(1, 2, 1.0)}},
           {"ids out of order", {Note(5, 0, 1.0), Note(2, 1, 1.0), Note(9, 2, 1.0)}},
           {"swipe within its thumb", {Note(0, 0, 1.0, "swipe", 0, 1), Note(1, 3, 2.0, "swipe", 0, -1)}},
           {"vertical swipe", {Note(0, 1, 1.0, "hold_swipe", 2.0, 2)}},
           {"slide", {SlideNote(0, 1, 1.0, 2.0, {0, 1}, {0, -1})}},
           {"note at the end", {Note(0, 0, 60.0)}},
       }) {
    // An empty message stands for acceptance, and comparing the message makes a failure print the
    // reason for the refusal.
    EXPECT_EQ(Outcome(Chart(c.notes)).second, "") << c.name;
  }
}

TEST(RhythmSessionTest, LateWindowsAreCutBeforeTheNextNote) {
  // The gap of 0.3 s is shared out as 0.135 late for the first note and 0.165 early for the
  // second, so both windows meet at 1.135 and no press fits both. The outer sides have no
  // neighbour in the lane and keep the full 0.21 and 0.34.
  RhythmSession close = Session({Note(0, 0, 1.0), Note(1, 0, 1.3)});
  EXPECT_DOUBLE_EQ(close.LateGoodAt(0), 0.135);
  EXPECT_NEAR(close.EarlyGoodAt(1), 0.165, 1e-12);
  EXPECT_EQ(close.EarlyGoodAt(0), 0.21);
  EXPECT_EQ(close.LateGoodAt(1), 0.34);
  // A gap of 1.0 s exceeds 0.34 + 0.21 = 0.55, so neither window needs cutting.
  RhythmSession apart = Session({Note(0, 0, 1.0), Note(1, 0, 2.0)});
  EXPECT_EQ(apart.LateGoodAt(0), 0.34);
  EXPECT_EQ(apart.EarlyGoodAt(1), 0.21);
  // Other lanes do not cut each other.
  RhythmSession lanes = Session({Note(0, 0, 1.0), Note(1, 1, 1.1)});
  EXPECT_EQ(lanes.LateGoodAt(0), 0.34);
  EXPECT_EQ(lanes.EarlyGoodAt(1), 0.21);
}

TEST(RhythmSessionTest, EarlyLimitIsClamped) {
  // Early limits are held between 0.075 and 0.21: 0.05 is raised, 0.5 is lowered and 0.15 passes
  // unchanged.
  EXPECT_EQ(Session(Taps(1), 60, 0.34, 0.05).EarlyGoodAt(0), 0.075);
  EXPECT_EQ(Session(Taps(1), 60, 0.34, 0.5).EarlyGoodAt(0), 0.21);
  EXPECT_EQ(Session(Taps(1), 60, 0.34, 0.15).EarlyGoodAt(0), 0.15);
}

TEST(RhythmSessionTest, SetLateWindow) {
  RhythmSession session = Session({Note(0, 0, 1.0), Note(1, 0, 1.6)});
  EXPECT_EQ(session.LateGoodAt(0), 0.34);
  session.SetLateWindow(0.3400005);  // within the tolerance: nothing changes
  EXPECT_EQ(session.LateGood(), 0.34);
  // Widening the window recomputes the cut for each note. The gap is 0.6 s and the second note
  // keeps 0.21 of it for early presses, so the first gets 0.6 - 0.21 = 0.39 and not 0.5. The last
  // note has no follower and takes the full 0.5.
  session.SetLateWindow(0.5);
  EXPECT_EQ(session.LateGood(), 0.5);
  EXPECT_NEAR(session.LateGoodAt(0), 0.39, 1e-12);
  EXPECT_EQ(session.LateGoodAt(1), 0.5);
  for (double bad : {0.1, 1.01, kNaN, std::numeric_limits<double>::infinity()}) {
    try {
      session.SetLateWindow(bad);
      ADD_FAILURE() << bad;
    } catch (const ArgumentOutOfRange& error) {
      EXPECT_EQ(error.Parameter(), "seconds");
    }
  }
  // A refused value leaves the earlier window in place, so the check happens before anything is
  // changed.
  EXPECT_EQ(session.LateGood(), 0.5);
}

// Errors are signed, negative meaning early, and only the late side depends on the second
// argument: 0.2 is None with a late window of 0.135 but Good with 0.34, while -0.21 is Good with
// either width. NaN in either argument gives None, even beside an error of 0.
TEST(RhythmSessionTest, ClassifyEdges) {
  struct Case {
    double error, late;
    Grade grade;
  };
  for (auto c : std::vector<Case>{{0.035, 0.135, Grade::PerfectPlus},
                                  {-0.035, 0.135, Grade::PerfectPlus},
                                  {0.0351, 0.135, Grade::Perfect},
                                  {0.075, 0.135, Grade::Perfect},
                                  {0.0751, 0.135, Grade::Good},
                                  {0.135, 0.135, Grade::Good},
                                  {0.1355, 0.135, Grade::None},
                                  {0.2, 0.135, Grade::None},
                                  {0.2, 0.34, Grade::Good},
                                  {-0.21, 0.135, Grade::Good},
                                  {-0.2105, 0.135, Grade::None},
                                  {kNaN, 0.135, Grade::None},
                                  {0.0, kNaN, Grade::None}}) {
    EXPECT_EQ(RhythmSession::Classify(c.error, c.late), c.grade) << c.error << " " << c.late;
  }
  // Without a second argument the late side closes between 0.135 and 0.14, much narrower than the
  // 0.34 these sessions are built with.
  EXPECT_EQ(RhythmSession::Classify(0.135), Grade::Good);
  EXPECT_EQ(RhythmSession::Classify(0.14), Grade::None);
}

TEST(RhythmSessionTest, GradeAtBeforeTheEarlyWindowIsNone) {
  // The gap of 0.3 s cuts the windows of both notes, and GradeAt has to respect the cut: an error
  // of -0.166 would still be Good under the full early limit of 0.21.
  RhythmSession session = Session({Note(0, 0, 1.0), Note(1, 0, 1.3)});
  EXPECT_EQ(session.GradeAt(1, -0.166), Grade::None);  // early window 0.165
  EXPECT_EQ(session.GradeAt(1, -0.16), Grade::Good);
  EXPECT_EQ(session.GradeAt(0, 0.14), Grade::None);  // late window 0.135
  EXPECT_EQ(session.GradeAt(0, 0.0), Grade::PerfectPlus);
}

// Presses straddling every window edge by half a millisecond, for each kind.
TEST(RhythmSessionTest, WindowEdgesForEveryKind) {
  struct Offset {
    double error;
    Grade head;  // None: outside the note's window
  };
  const std::vector<Offset> offsets{
      {-0.2105, Grade::None},    {-0.2095, Grade::Good},        {-0.0755, Grade::Good},       {-0.0745, Grade::Perfect},
      {-0.0355, Grade::Perfect}, {-0.0345, Grade::PerfectPlus}, {0.0345, Grade::PerfectPlus}, {0.0355, Grade::Perfect},
      {0.0745, Grade::Perfect},  {0.0755, Grade::Good},         {0.3395, Grade::Good},        {0.3405, Grade::None}};
  const std::vector<NoteData> kinds{Note(0, 0, 2.0, "tap"),
                                    Note(0, 0, 2.0, "small"),
                                    Note(0, 0, 2.0, "hold", 3.0),
                                    Note(0, 0, 2.0, "hold_swipe", 3.0, 2),
                                    SlideNote(0, 0, 2.0, 3.0, {0, 1}, {0, 1}),
                                    Note(0, 0, 2.0, "swipe", 0, 2)};
  for (const NoteData& note : kinds) {
    for (const Offset& o : offsets) {
      RhythmSession session = Session({note});
      const Judgement j = session.Press(1, 0, 2.0 + o.error);
      const std::string label = *note.kind + " at " + std::to_string(o.error);
      // Taps are finished by the press and return their grade directly. Other kinds return
      // Started, so the grade of their head has to be worked out from the error in the judgement.
      const bool tapKind = RhythmSession::IsTap(note.kind);
      if (o.head == Grade::None) {
        // A press too early leaves the note pending for another try and reports Early, except on a
        // swipe, which reports None. A press too late finds the note already expired, so the
        // result is None and the note is a Miss.
        Grade outside = o.error < 0 && *note.kind != "swipe" ? Grade::Early : Grade::None;
        EXPECT_EQ(j.Grade, outside) << label;
        EXPECT_EQ(session.StateAt(0), o.error < 0 ? NoteState::Pending : NoteState::Miss) << label;
      } else if (tapKind) {
        EXPECT_EQ(j.Grade, o.head) << label;
        EXPECT_EQ(session.FinalGradeAt(0), o.head) << label;
        EXPECT_EQ(session.StateAt(0), NoteState::Hit) << label;
      } else {
        EXPECT_EQ(j.Grade, Grade::Started) << label;
        EXPECT_NEAR(j.Error, o.error, 1e-9) << label;
        EXPECT_EQ(session.GradeAt(0, j.Error), o.head) << label;
        EXPECT_EQ(session.StateAt(0), NoteState::Active) << label;
      }
    }
  }
}

TEST(RhythmSessionTest, FrameAdvanceGivesOtherLanesTheDispatchGrace) {
  RhythmSession plain = Session(Taps(1, 1.0));
  plain.Advance(1.35);
  EXPECT_EQ(plain.StateAt(0), NoteState::Miss);

  // The late window ends at 1.34, but a frame waits a further 0.1 s before it expires a note,
  // which moves the limit to 1.44. The two later frames lie half a millisecond on either side of
  // it.
  RhythmSession frame = Session(Taps(1, 1.0));
  frame.AdvanceFrame(1.35);
  EXPECT_EQ(frame.StateAt(0), NoteState::Pending);
  frame.AdvanceFrame(1.4395);
  EXPECT_EQ(frame.StateAt(0), NoteState::Pending);
  frame.AdvanceFrame(1.4405);
  EXPECT_EQ(frame.StateAt(0), NoteState::Miss);

  RhythmSession pressed = Session(Taps(1, 1.0));
  pressed.Tap(0, 1.35);  // the press's own lane has no grace
  EXPECT_EQ(pressed.StateAt(0), NoteState::Miss);
  EXPECT_EQ(pressed.Misses(), 1);
}

TEST(RhythmSessionTest, AdvanceRejectsNonFiniteTime) {
  RhythmSession session = Session(Taps(1));
  EXPECT_THROW(session.Advance(kNaN), ArgumentOutOfRange);
  EXPECT_THROW(session.AdvanceFrame(std::numeric_limits<double>::infinity()), ArgumentOutOfRange);
  // The exception comes before any note is touched: treating infinity as a real time would have
  // expired the note.
  EXPECT_EQ(session.StateAt(0), NoteState::Pending);
}

TEST(RhythmSessionTest, HoldHeldToItsEndKeepsTheHeadGrade) {
  RhythmSession session = Session({Note(0, 0, 1.0, "hold", 2.0)});
  // The log is created before the press so that it hears the judgements raised from then on; its
  // last entry is compared with the final grade below.
  JudgementLog log(session);
  EXPECT_EQ(session.Press(3, 0, 1.05).Grade, Grade::Started);
  session.AdvanceFrame(1.99);
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  EXPECT_TRUE(session.FinishSecuredAt(0));
  EXPECT_TRUE(session.LaneHeld(0));
  // Completing a held note needs no extra 0.1 s, unlike expiring a missed one, so the frame at
  // exactly 2.0 ends it. The final grade comes from the head, pressed 0.05 s late, and the lane is
  // freed without a release.
  session.AdvanceFrame(2.0);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
  EXPECT_EQ(session.FinalGradeAt(0), Grade::Perfect);
  EXPECT_EQ(log.seen.back().Grade, Grade::Perfect);
  EXPECT_FALSE(session.LaneHeld(0));
  EXPECT_TRUE(session.Settled());
}

// A swipe that is pressed but not moved still counts as a hit, only with the lower grade Good,
// although its press was exactly on time.
TEST(RhythmSessionTest, UnswipedSwipeCompletesAsGoodAfterItsDuration) {
  RhythmSession session = Session({Note(0, 1, 1.0, "swipe", 0, 2)});
  session.Press(1, 1, 1.0);
  session.AdvanceFrame(1.45);  // 0.35 s after the press plus the frame's grace
  EXPECT_EQ(session.StateAt(0), NoteState::Active);
  session.AdvanceFrame(1.4505);
  EXPECT_EQ(session.StateAt(0), NoteState::Hit);
  EXPECT_EQ(session.FinalGradeAt(0), Grade::Good);

  RhythmSession early = Session({Note(0, 1, 1.0, "swipe", 0, 2)});
  // Counting 0.35 s from the press at 0.9 would end the swipe at 1.25, but it lasts until 1.35.
  // Plain Advance adds no grace, so the two checks sit right around that time.
  early.Press(1, 1, 0.9);  // early press: the duration counts from the note's time
  early.Advance(1.3495);
  EXPECT_EQ(early.StateAt(0), NoteState::Active);
  early.Advance(1.3505);
  EXPECT_EQ(early.StateAt(0), NoteState::Hit);
}

TEST(RhythmSessionTest, ReadFunctions) {
  NoteData hold = Note(7, 2, 1.0, "hold", 2.0);
  hold.voice = "kick";
  RhythmSession session = Session({hold, Note(8, 3, 1.5, "swipe", 0, -1)});
  EXPECT_EQ(session.Count(), 2);
  EXPECT_EQ(session.TimeAt(0), 1.0);
  EXPECT_EQ(session.EndAt(0), 2.0);
  // A note without a length reports its own time as its end, not the 0 that the chart stores, so
  // callers can use EndAt for all kinds alike.
  EXPECT_EQ(session.EndAt(1), 1.5);
  EXPECT_EQ(session.LaneAt(1), 3);
  EXPECT_EQ(session.KindAt(1), "swipe");
  EXPECT_EQ(session.VoiceAt(0), "kick");
  // A voice missing from the chart reads as absent, not as an empty name.
  EXPECT_FALSE(session.VoiceAt(1));
  EXPECT_EQ(session.DirectionAt(1), -1);
  EXPECT_EQ(session.NoteAt(0).id, 7);
  EXPECT_FALSE(session.Settled());
  EXPECT_FALSE(session.KnockedOut());
}

}  // namespace
}  // namespace tiko

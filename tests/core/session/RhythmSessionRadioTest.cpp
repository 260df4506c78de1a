/*
 * Checks a session that grows while it is played, as endless radio needs. AppendRadio takes
 * batches in time order, renumbers the notes and drops unfit ones without failing the batch.
 * CompactRadio returns a new session holding only the pending notes with the counters carried
 * over, or null when the moment is unsuitable, and leaves the old session in place. Calling code
 * therefore has to go on with the returned session and keep the old one when it gets null.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

constexpr double kYear = 31536000;

RhythmSession Radio() {
  // The chart has an empty note list and no sections, the form AppendRadio accepts.
  RhythmSession session(Chart({}, kYear), 0.34, 0.21);
  session.StopOnMiss = true;
  return session;
}

TEST(RhythmSessionRadioTest, AppendKeepsTimeOrder) {
  RhythmSession radio = Radio();
  radio.AppendRadio({Note(50, 0, 1.0), Note(51, 1, 1.0), Note(52, 2, 0.9)});
  // The note at 0.9 lies before the last one accepted, at 1.0, and is dropped; equal times are
  // fine. The given ids 50 and 51 are replaced by 0 and 1.
  ASSERT_EQ(radio.Count(), 2);
  EXPECT_EQ(radio.NoteAt(0).id, 0);
  EXPECT_EQ(radio.NoteAt(1).id, 1);
  EXPECT_EQ(radio.LaneAt(1), 1);
  radio.AppendRadio({});
  EXPECT_EQ(radio.Count(), 2);
}

TEST(RhythmSessionRadioTest, AppendWaitsForABusyLane) {
  RhythmSession radio = Radio();
  radio.AppendRadio({Note(0, 0, 4.0, "hold", 5.0)});
  // A lane is free again only more than 0.02 s after its last note ends: 5.02 is refused and 5.021
  // is taken.
  radio.AppendRadio({Note(0, 0, 5.02)});
  EXPECT_EQ(radio.Count(), 1);
  radio.AppendRadio({Note(0, 0, 5.021)});
  EXPECT_EQ(radio.Count(), 2);
  // The dropped note used up no id.
  EXPECT_EQ(radio.NoteAt(1).id, 1);
}

TEST(RhythmSessionRadioTest, AppendDropsBadNotesOneByOne) {
  RhythmSession radio = Radio();
  NoteData badSlide = SlideNote(0, 0, 2.0, 3.0, {0}, {0});
  // The batch mixes a lane, times and a kind that do not exist, a slide with a single point and a
  // swipe without direction with usable notes. A bad note must not stop those after it: the 0.3 s
  // hold is dropped while the 0.4 s hold at the very end is kept.
  radio.AppendRadio({Note(0, 5, 1.0), Note(0, 0, -1.0), Note(0, 0, kYear + 1), Note(0, 0, 1.0, "flick"), badSlide,
                     Note(0, 1, 2.0, "hold", 2.3), Note(0, 1, 2.0, "swipe", 0, 0), Note(0, 1, 2.0, "swipe", 0, 1),
                     Note(0, 3, 2.5, "swipe", 0, -1), Note(0, 2, 3.0, "hold", 3.4)});
  ASSERT_EQ(radio.Count(), 2);
  EXPECT_EQ(radio.KindAt(0), "swipe");
  EXPECT_EQ(radio.KindAt(1), "hold");
}

TEST(RhythmSessionRadioTest, AppendCutsTheLastOldWindow) {
  RhythmSession radio = Radio();
  radio.AppendRadio({Note(0, 0, 1.0)});
  EXPECT_EQ(radio.LateGoodAt(0), 0.34);
  radio.AppendRadio({Note(0, 0, 1.3)});
  // The notes are 0.3 s apart and share that gap: 0.135 s late for the first and 0.165 s early for
  // the second, meeting at 1.135. The old note's window has to be cut again when its successor
  // arrives, or one press could fit both.
  EXPECT_DOUBLE_EQ(radio.LateGoodAt(0), 0.135);
  EXPECT_NEAR(radio.EarlyGoodAt(1), 0.165, 1e-12);
  // The session's general window stays as it was; only this note's own limit shrank.
  EXPECT_EQ(radio.LateGood(), 0.34);
}

TEST(RhythmSessionRadioTest, OnlyUnrankedSessionsGrow) {
  RhythmSession ranked = Session(Taps(2));
  try {
    ranked.AppendRadio({Note(0, 0, 5.0)});
    FAIL();
  } catch (const InvalidOperation& error) {
    EXPECT_EQ(error.Message(), "Only an unranked radio session can grow.");
  }
  ChartData sectioned = Chart({}, kYear);
  sectioned.sections = std::vector<SongSection>{SongSection{}};
  RhythmSession withSections(sectioned, 0.34, 0.21);
  EXPECT_THROW(withSections.AppendRadio({Note(0, 0, 5.0)}), InvalidOperation);
  RhythmSession radio = Radio();
  // An empty batch is a valid call before the first note has arrived.
  EXPECT_NO_THROW(radio.AppendRadio({}));
}

// 300 taps, 260 of them played, then compaction.
RhythmSession PlayedRadio() {
  RhythmSession radio = Radio();
  std::vector<NoteData> batch;
  for (int i = 0; i < 300; ++i) batch.push_back(Note(0, i % 4, 1.0 + i * 0.25));
  radio.AppendRadio(batch);
  // The last tap played is at 65.75, so the first pending note is number 260, in lane 0 at 66.0.
  for (int i = 0; i < 260; ++i) radio.Tap(i % 4, 1.0 + i * 0.25);
  return radio;
}

TEST(RhythmSessionRadioTest, CompactionKeepsThePendingNotesAndTheCounters) {
  RhythmSession radio = PlayedRadio();
  // The next note of lane 1 is at 66.25, 0.45 s away and outside the window of 0.34, so this press
  // touches no note.
  radio.Press(42, 1, 65.8);  // a resting finger, holding nothing
  std::unique_ptr<RhythmSession> next = radio.CompactRadio();
  ASSERT_TRUE(next);
  ASSERT_EQ(next->Count(), 40);
  for (int i = 0; i < 40; ++i) {
    // The 40 pending notes are renumbered from 0 so that ids match their places again, while their
    // times stay unchanged.
    EXPECT_EQ(next->NoteAt(i).id, i);
    EXPECT_EQ(next->TimeAt(i), 1.0 + (260 + i) * 0.25);
    EXPECT_EQ(next->StateAt(i), NoteState::Pending);
  }
  EXPECT_EQ(next->Score(), radio.Score());
  EXPECT_EQ(next->Combo(), radio.Combo());
  EXPECT_EQ(next->Multiplier(), radio.Multiplier());
  EXPECT_EQ(next->Hits(), 260);
  EXPECT_EQ(next->Accuracy(), radio.Accuracy());
  EXPECT_TRUE(next->StopOnMiss);
  EXPECT_EQ(next->MaxPossibleScore(), 0);
  // The finger is still on the glass, so the new session must know its lane without a second
  // press.
  EXPECT_EQ(next->FingerOf(42), radio.FingerOf(42));
  EXPECT_EQ(radio.Count(), 300);  // the old session is left as it was

  next->AppendRadio({Note(0, 0, 200.0)});
  ASSERT_EQ(next->Count(), 41);
  // New ids go on from the 300 notes appended so far, not from the 41 now present.
  EXPECT_EQ(next->NoteAt(40).id, 300);
  EXPECT_EQ(next->Tap(0, 66.0).Grade, Grade::PerfectPlus);  // the first pending note plays on
}

TEST(RhythmSessionRadioTest, CompactionWaits) {
  RhythmSession few = Radio();
  few.AppendRadio(Taps(200, 1.0, 0.25));
  few.Advance(100);
  EXPECT_FALSE(few.CompactRadio());  // fewer than 256 notes

  RhythmSession radio = PlayedRadio();
  radio.Press(1, 0, 66.0);
  // The press at 66.0 hits a tap, which is finished at once, so compaction goes ahead.
  EXPECT_FALSE(radio.CompactRadio() == nullptr);  // a tap is no held note

  RhythmSession holding = Radio();
  // The 300 taps are left unplayed here; with StopOnMiss the first miss would freeze the session
  // before the hold.
  holding.StopOnMiss = false;
  std::vector<NoteData> batch;
  for (int i = 0; i < 300; ++i) batch.push_back(Note(0, i % 4, 1.0 + i * 0.25));
  batch.push_back(Note(0, 0, 90.0, "hold", 92.0));
  holding.AppendRadio(batch);
  holding.Advance(80);
  holding.Press(1, 0, 90.0);
  EXPECT_FALSE(holding.CompactRadio());  // a note is held
  holding.Advance(92.0);
  EXPECT_TRUE(holding.CompactRadio());  // released at its end

  RhythmSession knocked = PlayedRadio();
  // The tap at 66.0 goes unplayed and knocks the session out, and a frozen session is not
  // compacted.
  knocked.Advance(100);
  ASSERT_TRUE(knocked.KnockedOut());
  EXPECT_FALSE(knocked.CompactRadio());

  RhythmSession early = PlayedRadio();
  // 0.23 s before the note at 66.0. The pending note now carries the record of this early press,
  // so compaction waits.
  early.Tap(0, 65.77);  // counted as an early press on the first pending note
  EXPECT_EQ(early.Extras(), 1);
  EXPECT_FALSE(early.CompactRadio());

  RhythmSession ranked = Session(Taps(300, 1.0, 0.25), 100);
  ranked.Advance(100);
  // Enough notes are settled, but a ranked session is not compacted.
  EXPECT_FALSE(ranked.CompactRadio());
}

TEST(RhythmSessionRadioTest, CompactionOfAFullyPlayedSession) {
  RhythmSession radio = Radio();
  radio.StopOnMiss = false;
  // 256 notes are just enough for compaction.
  radio.AppendRadio(Taps(256, 1.0, 0.25));
  radio.Advance(100);
  auto next = radio.CompactRadio();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->Count(), 0);
  EXPECT_EQ(next->Misses(), 256);
  next->AppendRadio({Note(0, 0, 101.0)});
  // With nothing left pending the id still counts on from the 256 earlier notes.
  EXPECT_EQ(next->NoteAt(0).id, 256);
}

}  // namespace
}  // namespace tiko

/*
 * Checks how judgements are gathered into results for each section of a song. SectionPerformance
 * sorts the notes into sections when it is built, and Record then adds each judgement to the
 * section that holds its note. The notes given to it must be the ones the judgements index, which
 * the last case shows by feeding it from a live session. Accuracy, MeanError and Weakest are read
 * from what has been recorded so far.
 */
#include "core/session/SectionPerformance.h"

#include <gtest/gtest.h>

#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

const std::vector<SongSection> kSections = {{"Strophe", 0, 10, 0.4f}, {"Refrain", 10, 20, 0.8f}};

std::vector<NoteData> Mixed() {
  return {Note(0, 0, 1.0), Note(1, 1, 2.0, "hold", 3.0), Note(2, 2, 11.0, "hold_swipe", 12.0, 2),
          Note(3, 3, 13.0, "swipe", 0, -1), Note(4, 0, 25.0)};
}

Judgement Judge(int index, Grade grade, double error = 0) { return Judgement{index, 0, grade, error}; }

TEST(SectionPerformanceTest, WithoutSectionsTheWholeSongIsOne) {
  const SectionPerformance performance(Mixed(), std::nullopt, 30);
  ASSERT_EQ(performance.Sections().size(), 1u);
  const SectionResult& whole = performance.Sections()[0];
  EXPECT_EQ(whole.title, "Ganzer Song");
  EXPECT_EQ(whole.start, 0);
  EXPECT_EQ(whole.end, 30);
  EXPECT_EQ(whole.total, 5);
  EXPECT_EQ(whole.holds, 2);
  EXPECT_EQ(whole.swipes, 2);
  // An empty list of sections is treated like none at all, so one section still covers the song.
  EXPECT_EQ(SectionPerformance(Mixed(), std::vector<SongSection>{}, 30).Sections()[0].title, "Ganzer Song");
}

TEST(SectionPerformanceTest, NotesBelongToTheFirstSectionHoldingThem) {
  const SectionPerformance performance(Mixed(), kSections, 30);
  ASSERT_EQ(performance.Sections().size(), 2u);
  const SectionResult& verse = performance.Sections()[0];
  const SectionResult& chorus = performance.Sections()[1];
  EXPECT_EQ(verse.title, "Strophe");
  EXPECT_EQ(verse.total, 2);
  EXPECT_EQ(verse.holds, 1);
  EXPECT_EQ(verse.swipes, 0);
  EXPECT_EQ(chorus.total, 2);  // the note at 25 s lies in no section
  EXPECT_EQ(chorus.holds, 1);
  EXPECT_EQ(chorus.swipes, 2);  // a hold-swipe counts as hold and as swipe
}

TEST(SectionPerformanceTest, RecordCountsEachSettledNoteOnce) {
  // Expected credit is 1 for PerfectPlus, 0.96 for Perfect, 0.75 for Good and 0 for a Miss.
  SectionPerformance performance(Mixed(), kSections, 30);
  performance.Record(Judge(0, Grade::Perfect, -0.02));  // early
  performance.Record(Judge(0, Grade::Miss));            // already counted
  performance.Record(Judge(1, Grade::Started));         // not settled
  performance.Record(Judge(1, Grade::Good, -0.01));     // neither early nor late
  performance.Record(Judge(2, Grade::PerfectPlus, 0.02));
  performance.Record(Judge(3, Grade::Miss));
  performance.Record(Judge(4, Grade::Good));  // outside every section
  performance.Record(Judge(9, Grade::Good));  // no such note
  performance.Record(Judge(-1, Grade::None));
  // Note 3 was settled by the Miss above, so this leaves the count of settled notes at 2.
  performance.Record(Judge(3, Grade::Early, -0.2));
  const SectionResult& verse = performance.Sections()[0];
  EXPECT_EQ(verse.settled, 2);
  EXPECT_EQ(verse.hits, 2);
  EXPECT_EQ(verse.early, 1);
  EXPECT_EQ(verse.late, 0);
  EXPECT_DOUBLE_EQ(verse.precision, 0.96 + 0.75);
  // The errors are averaged with their signs: -0.02 and -0.01 give -0.015. The second is included
  // although it is too small to count as early.
  EXPECT_DOUBLE_EQ(verse.MeanError(), -0.015);
  // Divides by the settled notes, not by the section's total, so a section only partly played can
  // already read full marks.
  EXPECT_DOUBLE_EQ(verse.Accuracy(), 100 * (0.96 + 0.75) / 2);
  const SectionResult& chorus = performance.Sections()[1];
  EXPECT_EQ(chorus.settled, 2);
  EXPECT_EQ(chorus.hits, 1);
  EXPECT_EQ(chorus.misses, 1);
  EXPECT_EQ(chorus.late, 1);
  EXPECT_DOUBLE_EQ(chorus.Accuracy(), 50);
}

TEST(SectionPerformanceTest, EmptySectionReadsZero) {
  // Nothing is settled here, so both averages must answer 0 instead of dividing by zero.
  const SectionResult empty;
  EXPECT_EQ(empty.Accuracy(), 0);
  EXPECT_EQ(empty.MeanError(), 0);
}

TEST(SectionPerformanceTest, WeakestSection) {
  std::vector<NoteData> notes;
  // Note i lies half a second past i, so notes 0 to 9 fall in A, 10 to 19 in B and 20 to 29 in C,
  // with none on a border.
  for (int i = 0; i < 30; ++i) notes.push_back(Note(i, 0, 0.5 + i));
  const std::vector<SongSection> thirds = {{"A", 0, 10, 0}, {"B", 10, 20, 0}, {"C", 20, 30, 0}};
  SectionPerformance performance(notes, thirds, 30);
  EXPECT_EQ(performance.Weakest(), -1);
  for (int i = 0; i < 3; ++i) performance.Record(Judge(i, Grade::Miss));  // three settled: too few
  EXPECT_EQ(performance.Weakest(), -1);
  for (int i = 10; i < 20; ++i) performance.Record(Judge(i, Grade::PerfectPlus));  // flawless
  EXPECT_EQ(performance.Weakest(), -1);
  // Four settled notes are enough to be considered. Each Good loses 0.25, which makes the loss of
  // 1.
  for (int i = 20; i < 24; ++i) performance.Record(Judge(i, Grade::Good));  // loss 1 / 2
  EXPECT_EQ(performance.Weakest(), 2);
  // The fourth settled note brings A into the comparison: three misses lose 3 and the Perfect
  // 0.04, so 1.52 against 0.5 for C.
  performance.Record(Judge(3, Grade::Perfect));  // A: loss 3.04 / 2 beats C
  EXPECT_EQ(performance.Weakest(), 0);
}

TEST(SectionPerformanceTest, FedBySessionJudgements) {
  const std::vector<NoteData> notes = Taps(6, 1.0, 1.0);
  RhythmSession session = Session(notes);
  SectionPerformance performance(notes, std::nullopt, 60);
  // The lambda holds a reference, so performance has to stay alive for as long as the session
  // raises judgements.
  session.Judged.Subscribe([&performance](Judgement j) { performance.Record(j); });
  session.Tap(0, 0.98);
  session.Tap(0, 2.03);
  session.Tap(0, 2.7);  // too early for the note at 3 s: it stays pending
  session.Tap(0, 3.1);
  // Runs past the notes at 4, 5 and 6 s, which become the three misses.
  session.Advance(10);
  const SectionResult& whole = performance.Sections()[0];
  EXPECT_EQ(whole.settled, 6);
  EXPECT_EQ(whole.hits, 3);
  EXPECT_EQ(whole.misses, 3);
  EXPECT_EQ(whole.early, 1);
  EXPECT_EQ(whole.late, 2);
}

}  // namespace
}  // namespace tiko

/*
 * Checks how WeakPassage::Find picks the stretch of a chart with the most Miss and Good grades.
 * Notes and grades are parallel lists, matched by position, and the last argument is the chart's
 * length in seconds. The expected windows are 28 seconds long and open 0.001 s before a weak note,
 * unless the chart's bounds move them. The last test reaches the same result through a played
 * RhythmSession.
 */
#include "core/session/WeakPassage.h"

#include <gtest/gtest.h>

#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

std::vector<NoteData> At(std::vector<double> times) {
  std::vector<NoteData> notes;
  for (std::size_t i = 0; i < times.size(); ++i) notes.push_back(Note(static_cast<int>(i), 0, times[i]));
  return notes;
}

TEST(WeakPassageTest, ShortChartGivesTheWholeChart) {
  // The chart's 20 s are shorter than the 28 s window, so the passage is cut to 0..20.
  const auto passage = WeakPassage::Find(At({5, 10, 12}), {Grade::Miss, Grade::Good, Grade::Perfect}, 20);
  ASSERT_TRUE(passage);
  EXPECT_EQ(passage->Start, 0);
  EXPECT_EQ(passage->End, 20);
  EXPECT_EQ(passage->Misses, 1);
  EXPECT_EQ(passage->Goods, 1);
  EXPECT_EQ(passage->Count(), 2);
}

TEST(WeakPassageTest, TiesKeepTheEarlierWindowUnlessTheLaterHasMoreMisses) {
  const auto notes = At({10, 11, 12, 100, 101, 102});
  const auto g = Grade::Good;
  const auto m = Grade::Miss;
  const auto equal = WeakPassage::Find(notes, {g, g, g, g, g, g}, 200);
  ASSERT_TRUE(equal);
  EXPECT_DOUBLE_EQ(equal->Start, 9.999);
  EXPECT_DOUBLE_EQ(equal->End, 37.999);
  // Both groups still hold three weak notes, but the Miss at 100 breaks the tie, so the window
  // opens at 99.999.
  const auto missed = WeakPassage::Find(notes, {g, g, g, m, g, g}, 200);
  ASSERT_TRUE(missed);
  EXPECT_DOUBLE_EQ(missed->Start, 99.999);
  EXPECT_EQ(missed->Misses, 1);
  EXPECT_EQ(missed->Goods, 2);
}

TEST(WeakPassageTest, WindowStaysInsideTheChart) {
  const auto passage = WeakPassage::Find(At({1, 95}), {Grade::Perfect, Grade::Miss}, 100);
  ASSERT_TRUE(passage);
  // A window opening at 94.999 would run past 100, so it is pulled back to 100 - 28 = 72.
  EXPECT_EQ(passage->Start, 72);
  EXPECT_EQ(passage->End, 100);
}

TEST(WeakPassageTest, NoneWithoutWeakNotesOrForMismatchedLists) {
  EXPECT_FALSE(WeakPassage::Find(At({1, 2}), {Grade::PerfectPlus, Grade::Perfect}, 60));
  // Two notes with one grade cannot be paired, so even a Miss gives no passage.
  EXPECT_FALSE(WeakPassage::Find(At({1, 2}), {Grade::Miss}, 60));
  EXPECT_FALSE(WeakPassage::Find({}, {}, 60));
}

TEST(WeakPassageTest, SessionFindsItsWeakestPassage) {
  RhythmSession session = Session(Taps(4, 1.0, 1.0));
  EXPECT_FALSE(session.WeakestPassage());
  session.Tap(0, 1.0);
  session.Tap(0, 2.2);  // Good
  session.Advance(10);  // the last two are missed
  const auto passage = session.WeakestPassage();
  ASSERT_TRUE(passage);
  EXPECT_DOUBLE_EQ(passage->Start, 1.999);
  EXPECT_DOUBLE_EQ(passage->End, 29.999);
  EXPECT_EQ(passage->Misses, 2);
  EXPECT_EQ(passage->Goods, 1);
}

}  // namespace
}  // namespace tiko

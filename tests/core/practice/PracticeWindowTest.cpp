/*
 * Checks how a requested slice of a chart becomes a note range and a slightly wider audio range.
 * Start and end are first brought inside the chart, then the notes in that range are picked, and
 * the audio gets a lead-in and a tail that may follow a long note past the slice. Odd requests
 * such as infinite, NaN or reversed limits must still give ordered ranges.
 */
#include "core/practice/PracticeWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace tiko {
namespace {

// The end time matters only for kinds that are held; a tap leaves it at 0.
NoteData Note(double time, std::string kind = "tap", double end = 0) {
  NoteData note;
  note.time = time;
  note.kind = std::move(kind);
  note.end_time = end;
  return note;
}

ChartData Chart(double duration, std::vector<NoteData> notes) {
  ChartData chart;
  chart.duration = duration;
  chart.notes = std::move(notes);
  return chart;
}

// The start is raised from -2 to 0, and no audio lead-in remains because the song has nothing
// before 0. The tail adds 0.4 s to the end.
TEST(PracticeWindow, ASliceFromBeforeTheSongStartsAtZero) {
  PracticeWindow window(Chart(60, {Note(0), Note(1), Note(5)}), -2, 4);
  EXPECT_EQ(window.NoteStart(), 0.0);
  EXPECT_EQ(window.AudioStart(), 0.0);
  EXPECT_EQ(window.NoteEnd(), 4.0);
  EXPECT_DOUBLE_EQ(window.AudioEnd(), 4.4);
  ASSERT_EQ(window.Notes().size(), 2u);
  EXPECT_EQ(window.Notes()[1].time, 1.0);
}

// The second note starts inside the slice but ends at 30, ten seconds after it. A hold or slide
// gives 30 + 0.4, a hold_swipe 30 + 0.65, and a tap only 20 + 0.4. The chart length caps the
// result, as with 30.5. The audio starts 0.75 s early in each case.
TEST(PracticeWindow, HoldsCarryTheAudioOnUntilTheyEnd) {
  struct Case {
    const char* name;
    std::string kind;
    double duration;
    double audioEnd;
  };
  for (const auto& c :
       {Case{"hold", "hold", 60, 30.4}, Case{"slide", "slide", 60, 30.4}, Case{"hold-swipe", "hold_swipe", 60, 30.65},
        Case{"limited by the chart", "hold_swipe", 30.5, 30.5}, Case{"tap", "tap", 60, 20.4}}) {
    PracticeWindow window(Chart(c.duration, {Note(10), Note(19, c.kind, 30)}), 10, 20);
    EXPECT_DOUBLE_EQ(window.AudioEnd(), c.audioEnd) << c.name;
    EXPECT_DOUBLE_EQ(window.AudioStart(), 9.25) << c.name;
  }
}

// Both limits sit a tiny tolerance early: a note 0.0000005 s before 10 belongs to the slice, while
// one equally close before 15 does not. Neighbouring slices therefore neither share nor lose a
// note that rounding moved off its border.
TEST(PracticeWindow, NotesInsideTheHalfOpenSlice) {
  PracticeWindow window(Chart(60, {Note(9.9999995), Note(10), Note(14.9999985), Note(14.9999995), Note(15)}), 10, 15);
  ASSERT_EQ(window.Notes().size(), 3u);
  EXPECT_EQ(window.Notes()[0].time, 9.9999995);
  EXPECT_EQ(window.Notes()[2].time, 14.9999985);
}

// The end is raised to the start when it lies before it, so 20 to 10 becomes an empty slice at 20
// that still has audio from 19.25 to 20.4. A NaN start counts as 0, and a NaN end as the start.
TEST(PracticeWindow, StaysInsideTheChartAndNeverEndsBeforeItStarts) {
  struct Case {
    const char* name;
    double start, end;
    double noteStart, noteEnd, audioStart, audioEnd;
  };
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const auto& c : {
           Case{"beyond the end", 100, 120, 60, 60, 59.25, 60},
           Case{"end before start", 20, 10, 20, 20, 19.25, 20.4},
           Case{"whole song", -kInf, kInf, 0, 60, 0, 60},
           Case{"NaN start", kNaN, 5, 0, 5, 0, 5.4},
           Case{"NaN end", 5, kNaN, 5, 5, 4.25, 5.4},
       }) {
    PracticeWindow window(Chart(60, {Note(1), Note(30), Note(59.9)}), c.start, c.end);
    EXPECT_DOUBLE_EQ(window.NoteStart(), c.noteStart) << c.name;
    EXPECT_DOUBLE_EQ(window.NoteEnd(), c.noteEnd) << c.name;
    EXPECT_DOUBLE_EQ(window.AudioStart(), c.audioStart) << c.name;
    EXPECT_DOUBLE_EQ(window.AudioEnd(), c.audioEnd) << c.name;
    EXPECT_LE(window.AudioStart(), window.AudioEnd()) << c.name;
    EXPECT_LE(window.NoteStart(), window.NoteEnd()) << c.name;
  }
  EXPECT_TRUE(PracticeWindow(Chart(60, {Note(59.9)}), 100, 120).Notes().empty());
}

TEST(PracticeWindow, AChartWithoutNotesGivesAnEmptySlice) {
  ChartData chart;
  chart.duration = 30;
  PracticeWindow window(chart, 5, 10);
  EXPECT_TRUE(window.Notes().empty());
  EXPECT_DOUBLE_EQ(window.AudioEnd(), 10.4);
  // A chart with a NaN duration is treated as having no length, so its note is dropped and both
  // ends are 0.
  ChartData broken = Chart(std::numeric_limits<double>::quiet_NaN(), {Note(1)});
  PracticeWindow none(broken, 0, 10);
  EXPECT_EQ(none.NoteEnd(), 0.0);
  EXPECT_EQ(none.AudioEnd(), 0.0);
  EXPECT_TRUE(none.Notes().empty());
}

}  // namespace
}  // namespace tiko

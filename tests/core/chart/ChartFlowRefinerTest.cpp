#include "core/chart/ChartFlowRefiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "core/chart/ChartAudit.h"
#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

ChartData Plain(std::vector<NoteData> notes, std::string difficulty = "normal") {
  ChartData chart = Chart(std::move(notes));
  chart.difficulty = std::move(difficulty);
  return chart;
}

std::vector<int> Lanes(const ChartData& chart) {
  std::vector<int> lanes;
  for (const NoteData& note : *chart.notes) lanes.push_back(note.lane);
  return lanes;
}

std::vector<int> Directions(const ChartData& chart) {
  std::vector<int> directions;
  for (const NoteData& note : *chart.notes) directions.push_back(note.direction);
  return directions;
}

// Four taps 0.25 s apart on lane 0, the last one of `lastKind`.
ChartData FourTaps(std::string lastKind = "tap", int lastDirection = 0) {
  return Plain(
      {Note(0, 0, 1.0), Note(1, 0, 1.25), Note(2, 0, 1.5), Note(3, 0, 1.75, std::move(lastKind), 0, lastDirection)});
}

TEST(ChartFlowRefinerTest, ReturnsTheSameChart) {
  ChartData chart = FourTaps();
  EXPECT_EQ(&ChartFlowRefiner::Refine(chart), &chart);
}

TEST(ChartFlowRefinerTest, ShortAndStemChartsComeBackUntouched) {
  ChartData three = Plain({Note(0, 0, 1.0), Note(1, 0, 1.25), Note(2, 0, 1.5)});
  EXPECT_EQ(Lanes(ChartFlowRefiner::Refine(three)), (std::vector<int>{0, 0, 0}));
  ChartData stem = FourTaps();
  stem.chart_revision = "arcade-stem-2";
  EXPECT_EQ(Lanes(ChartFlowRefiner::Refine(stem)), (std::vector<int>{0, 0, 0, 0}));
  ChartData none;
  EXPECT_FALSE(ChartFlowRefiner::Refine(none).notes);
}

TEST(ChartFlowRefinerTest, FourTapsAlternateThumbsAndLanes) {
  // The first goes inwards (the vocal preference, the lower lane on the tie); from then on the
  // thumb switch and the lane switch within a thumb decide.
  ChartData chart = FourTaps();
  EXPECT_EQ(Lanes(ChartFlowRefiner::Refine(chart)), (std::vector<int>{1, 2, 0, 3}));
  EXPECT_TRUE(ChartAudit::Validate(chart).empty());
}

TEST(ChartFlowRefinerTest, VoicesPullTowardsOuterOrInnerLanes) {
  ChartData kicks = FourTaps();
  (*kicks.notes)[0].voice = "kick";
  EXPECT_EQ(ChartFlowRefiner::Refine(kicks).notes->front().lane, 0);
  ChartData other = FourTaps();
  (*other.notes)[0].voice = "snare";
  (*other.notes)[0].lane = 3;  // no voice preference: the file's lane wins
  EXPECT_EQ(ChartFlowRefiner::Refine(other).notes->front().lane, 3);
}

TEST(ChartFlowRefinerTest, ChordNotesKeepTheirLanesAndEndTheThumbRun) {
  NoteData kick = Note(2, 3, 1.6);
  kick.voice = "kick";
  ChartData chart = Plain({Note(0, 1, 1.0), Note(1, 2, 1.0), kick, Note(3, 0, 5.0)});
  ChartFlowRefiner::Refine(chart);
  // With the thumb of lane 2 as the previous thumb, switching to lane 0 would have won by 60.
  EXPECT_EQ(Lanes(chart), (std::vector<int>{1, 2, 3, 2}));
}

TEST(ChartFlowRefinerTest, NoteWithoutAFreeLaneKeepsItsLane) {
  // By 1.455 s every lane took a note less than 0.48 s before.
  ChartData chart =
      Plain({Note(0, 3, 1.0), Note(1, 3, 1.01), Note(2, 3, 1.23), Note(3, 3, 1.235), Note(4, 3, 1.455)}, "extreme");
  EXPECT_EQ(Lanes(ChartFlowRefiner::Refine(chart)), (std::vector<int>{1, 2, 0, 3, 3}));
}

TEST(ChartFlowRefinerTest, HoldGoesWhereTheOtherHandCanPlayWhatFollows) {
  // Lane 2 was used at 0.78 s, so thumb 1 could not take both notes under the hold: the hold
  // goes to thumb 1 and the notes under it to thumb 0.
  ChartData chart =
      Plain({Note(0, 2, 0.78), Note(1, 0, 1.0, "hold", 2.0), Note(2, 0, 1.01), Note(3, 0, 1.23)}, "extreme");
  EXPECT_EQ(Lanes(ChartFlowRefiner::Refine(chart)), (std::vector<int>{2, 3, 1, 0}));
}

TEST(ChartFlowRefinerTest, DirectionsFollowTheNewLane) {
  ChartData swipe = FourTaps("swipe", 1);
  ChartFlowRefiner::Refine(swipe);
  EXPECT_EQ(Lanes(swipe).back(), 3);
  EXPECT_EQ(Directions(swipe).back(), -1);

  ChartData vertical = FourTaps("swipe", -2);
  ChartFlowRefiner::Refine(vertical);
  EXPECT_EQ(Directions(vertical).back(), -2);

  ChartData holdSwipe =
      Plain({Note(0, 3, 1.0, "hold_swipe", 1.5, -1), Note(1, 0, 3.0), Note(2, 0, 3.25), Note(3, 0, 3.5)});
  ChartFlowRefiner::Refine(holdSwipe);
  EXPECT_EQ(Lanes(holdSwipe).front(), 1);
  EXPECT_EQ(Directions(holdSwipe).front(), 2);
}

TEST(ChartFlowRefinerTest, LongRepeatingPatternsAreBroken) {
  std::vector<NoteData> notes;
  for (int i = 0; i < 40; ++i) notes.push_back(Note(i, 0, 1.0 + 0.25 * i));
  ChartData chart = Plain(std::move(notes));
  const std::vector<int> lanes = Lanes(ChartFlowRefiner::Refine(chart));
  EXPECT_EQ(std::vector<int>(lanes.begin(), lanes.begin() + 8), (std::vector<int>{1, 2, 0, 3, 1, 2, 0, 3}));
  int run = 0;
  int longest = 0;
  for (std::size_t i = 4; i < lanes.size(); ++i) {
    run = lanes[i] == lanes[i - 4] ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_LT(longest, 20);
  EXPECT_TRUE(ChartAudit::Validate(chart).empty());
}

TEST(ChartFlowRefinerTest, ResultTheAuditRefusesIsUndone) {
  // Re-laned, the first tap would take lane 1 and crowd the chord that follows on it.
  ChartData chart =
      Plain({Note(0, 0, 1.0), Note(1, 1, 1.35), Note(2, 3, 1.35), Note(3, 3, 1.95, "hold_swipe", 2.95, 2)}, "extreme");
  chart.chart_revision = "musical-8";
  ASSERT_TRUE(ChartAudit::Validate(chart).empty());
  ChartFlowRefiner::Refine(chart);
  EXPECT_EQ(Lanes(chart), (std::vector<int>{0, 1, 3, 3}));
  EXPECT_EQ(Directions(chart), (std::vector<int>{0, 0, 0, 2}));
}

TEST(ChartFlowRefinerTest, ChartsTheSessionWouldRefuseComeBackUntouched) {
  struct Case {
    std::string name;
    std::function<void(NoteData&)> spoil;
  };
  const std::vector<Case> cases = {
      {"lane 4", [](NoteData& n) { n.lane = 4; }},
      {"lane -1", [](NoteData& n) { n.lane = -1; }},
      {"huge lane", [](NoteData& n) { n.lane = 1 << 30; }},
      {"NaN time", [](NoteData& n) { n.time = std::nan(""); }},
      {"infinite time", [](NoteData& n) { n.time = INFINITY; }},
      {"NaN end", [](NoteData& n) { n.end_time = std::nan(""); }},
      {"infinite end", [](NoteData& n) { n.end_time = -INFINITY; }},
      {"absent note", [](NoteData& n) { n = NoteData{}; }},
  };
  for (const Case& c : cases) {
    ChartData chart = FourTaps("swipe", 1);
    c.spoil((*chart.notes)[2]);
    const std::vector<int> lanes = Lanes(chart);
    ChartFlowRefiner::Refine(chart);
    EXPECT_EQ(Lanes(chart), lanes) << c.name;
    EXPECT_EQ(Directions(chart).back(), 1) << c.name;
  }
}

}  // namespace
}  // namespace tiko

// One advance to a time equals any finer series of advances up to it: due work is settled at its
// own due time in order, so the frame rate changes no judgement, score or failure. Also: section
// ends that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "core/session/SessionScripts.h"

namespace tiko::testing {
namespace {

// Where the frames fall between touches changes nothing: over generated charts and players, a
// run advanced only by its touches and runs with frames at 30, 60, 120 and 240 Hz raise the same
// events in the same order and end with the same counters and notes. A slide's path is checked
// at the times the caller names, so a finger off it is judged by when it was seen: a script that
// differs must agree once its slides are plain holds, which have no path to check.
TEST(RhythmSessionSteps, GeneratedScriptsJudgeTheSameWhateverFramesFallBetweenTouches) {
  constexpr int kScripts = 400;
  std::mt19937 random(20261228);
  int pathSampled = 0;
  for (int round = 0; round < kScripts; ++round) {
    const Script script = GeneratedScript(random, 24);
    const RunRecord touchOnly = PlayScript(script, 0);
    bool same = true;
    for (double step : {1.0 / 30, 1.0 / 60, 1.0 / 120, 1.0 / 240}) same = same && PlayScript(script, step) == touchOnly;
    if (same) continue;
    ASSERT_TRUE(std::any_of(script.chart.notes->begin(), script.chart.notes->end(),
                            [](const NoteData& n) { return n.kind == "slide"; }))
        << "script " << round << " differs with its frames";
    const Script holds = WithoutPaths(script);
    const RunRecord plain = PlayScript(holds, 0);
    for (double step : {1.0 / 30, 1.0 / 60, 1.0 / 120, 1.0 / 240})
      ASSERT_EQ(PlayScript(holds, step), plain) << "script " << round << " at " << step;
    ++pathSampled;
  }
  RecordProperty("path_sampled", pathSampled);
  EXPECT_LT(pathSampled, kScripts / 10);
}

// A touch judges its own lane without the grace, but work of that lane already due with the grace
// before the touch is judged then, in order with the other lanes, as a frame would have judged it.
TEST(RhythmSessionSteps, ATouchOrdersItsOwnLaneAsTheFramesBeforeItWould) {
  struct Case {
    double press;
    int failing;
  };
  // Both notes expire at 1.2587890625 + 0.34 + 0.1; lane 1 without the grace 0.1 s sooner.
  for (const Case c : {Case{1.953125, 1}, Case{1.65, 0}}) {
    auto make = [] {
      RhythmSession session =
          Session({Note(0, 1, 1.2587890625, "small"), Note(1, 0, 1.2587890625, "hold_swipe", 3.35546875, 1)});
      session.StopOnMiss = true;
      return session;
    };
    RhythmSession pressOnly = make();
    pressOnly.Press(3, 1, c.press);
    RhythmSession framed = make();
    for (int k = 1; k / 240.0 < c.press; ++k) framed.AdvanceFrame(k / 240.0);
    framed.Press(3, 1, c.press);
    EXPECT_EQ(pressOnly.FailureIndex(), c.failing) << c.press;
    EXPECT_EQ(framed.FailureIndex(), c.failing) << c.press;
    EXPECT_EQ(pressOnly.FailureTime(), 1.2587890625) << c.press;
    EXPECT_EQ(framed.FailureTime(), 1.2587890625) << c.press;
  }
}

TEST(RhythmSessionSteps, FlawlessPlayScoresTheMaximumAtEveryStep) {
  std::vector<NoteData> notes = Taps(14, 1.0, 0.4);
  notes.push_back(Note(14, 1, 7.0, "hold", 9.0));
  notes.push_back(Note(15, 2, 9.5, "swipe", 0, 2));
  Script script{Chart(notes, 12), {}, true};
  script.chart.sections = std::vector<SongSection>{{std::nullopt, 0, 12, 0}};
  for (int i = 0; i < 14; ++i) {
    script.touches.push_back({1.0 + i * 0.4, Touch::Press, i, 0});
    script.touches.push_back({1.05 + i * 0.4, Touch::Release, i});
  }
  script.touches.push_back({7.0, Touch::Press, 14, 1});
  script.touches.push_back({9.02, Touch::Release, 14});
  script.touches.push_back({9.5, Touch::Press, 15, 2});
  script.touches.push_back({9.52, Touch::Move, 15, 0, 0, 0.6});
  script.touches.push_back({9.55, Touch::Release, 15});
  const int maximum = RhythmSession(script.chart, 0.34, 0.21).MaxPossibleScore();
  for (double step : {0.0, 1.0 / 30, 1.0 / 60, 1.0 / 120, 1.0 / 240}) {
    const RunRecord run = PlayScript(script, step);
    EXPECT_EQ(run.counters[0], maximum) << step;
    EXPECT_EQ(run.counters[2], 0) << step;  // misses
  }
}

TEST(RhythmSessionSteps, AMissDueBeforeATickResetsTheMultiplierBeforeTheTickPays) {
  // Lane 0: 25 quick taps lift the multiplier; a hold on lane 1 ticks at 11.25, and the tap at
  // 10.65 on lane 2 expires at 10.65 + 0.34 (+ grace) = 11.09 — after the hold's head, before
  // its first tick.
  std::vector<NoteData> notes = Taps(25, 1.0, 0.3);
  notes.push_back(Note(25, 2, 10.95 - 0.3, "tap"));
  notes.push_back(Note(26, 1, 11.0, "hold", 12.4));
  Script script{Chart(notes, 14), {}, false};
  for (int i = 0; i < 25; ++i) {
    script.touches.push_back({1.0 + i * 0.3, Touch::Press, i, 0});
    script.touches.push_back({1.02 + i * 0.3, Touch::Release, i});
  }
  script.touches.push_back({11.0, Touch::Press, 99, 1});
  script.touches.push_back({12.42, Touch::Release, 99});
  const RunRecord fine = PlayScript(script, 1.0 / 240);
  EXPECT_EQ(PlayScript(script, 1.0), fine);
  EXPECT_EQ(PlayScript(script, 0), fine);
}

TEST(RhythmSessionSteps, AFailureRecordsTheTimeItFellDueNotTheFrames) {
  RhythmSession coarse = Session({Note(0, 0, 1.0, "hold", 3.0)});
  coarse.StopOnMiss = true;
  coarse.Press(1, 0, 1.0);
  coarse.Release(1, 1.5, false);  // let go far too early: the hold ends as a miss
  coarse.AdvanceFrame(10.0);
  RhythmSession fine = Session({Note(0, 0, 1.0, "hold", 3.0)});
  fine.StopOnMiss = true;
  fine.Press(1, 0, 1.0);
  fine.Release(1, 1.5, false);
  for (double t = 1.5; t <= 10.0; t += 1.0 / 240) fine.AdvanceFrame(t);
  ASSERT_EQ(coarse.FailureIndex(), fine.FailureIndex());
  EXPECT_NEAR(coarse.FailureTime(), fine.FailureTime(), 1.0 / 240 + 1e-9);
  EXPECT_LT(coarse.FailureTime(), 3.5);
}

TEST(RhythmSessionSections, AnInfiniteSectionEndFailsAReferenceLikeNaN) {
  for (double odd : {std::nan(""), -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}) {
    ChartData chart = Chart(Taps(5), 10);
    chart.sections = std::vector<SongSection>{{std::nullopt, 0, odd, 0}};
    EXPECT_ANY_THROW(RhythmSession(chart, 0.34, 0.21)) << odd;
  }
}

}  // namespace
}  // namespace tiko::testing

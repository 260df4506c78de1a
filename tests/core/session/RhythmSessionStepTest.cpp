// One advance to a time equals any finer series of advances up to it: due work is settled at its
// own due time in order, so the frame rate changes no judgement, score or failure. Also: section
// ends that are not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include "core/session/SessionCharts.h"

namespace tiko::testing {
namespace {

struct Outcome {
  std::vector<std::tuple<int, int, int, double>> judged;  // note, lane, grade, error
  std::int64_t score = 0;
  int hits = 0, misses = 0, bestCombo = 0, failure = -1;
  double failureTime = 0;
};

// A scripted player: presses and releases at given song times, advanced at a fixed frame step.
struct Action {
  double time;
  int kind;  // 0 press, 1 release, 2 move
  int contact, lane;
  double dx = 0, dy = 0;
};

Outcome Play(const ChartData& chart, const std::vector<SongSection>& sections, const std::vector<Action>& script,
             double step, bool stopOnMiss) {
  ChartData withSections = chart;
  withSections.sections = sections;
  RhythmSession session(withSections, 0.34, 0.21);
  session.StopOnMiss = stopOnMiss;
  Outcome out;
  session.Judged.Subscribe(
      [&](Judgement j) { out.judged.emplace_back(j.NoteIndex, j.Lane, static_cast<int>(j.Grade), j.Error); });
  std::size_t next = 0;
  for (int frame = 1; frame * step <= chart.duration + 1; ++frame) {
    const double t = frame * step;
    for (; next < script.size() && script[next].time <= t; ++next) {
      const Action& a = script[next];
      if (a.kind == 0) session.Press(a.contact, a.lane, a.time);
      if (a.kind == 1) session.Release(a.contact, a.time, false);
      if (a.kind == 2) session.Move(a.contact, a.dx, a.dy, a.time);
    }
    session.AdvanceFrame(t);
  }
  out.score = session.Score();
  out.hits = session.Hits();
  out.misses = session.Misses();
  out.bestCombo = session.BestCombo();
  out.failure = session.FailureIndex();
  out.failureTime = session.FailureTime();
  return out;
}

void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
  ASSERT_EQ(a.judged.size(), b.judged.size()) << what;
  for (std::size_t i = 0; i < a.judged.size(); ++i) {
    EXPECT_EQ(std::get<0>(a.judged[i]), std::get<0>(b.judged[i])) << what << " #" << i;
    EXPECT_EQ(std::get<2>(a.judged[i]), std::get<2>(b.judged[i])) << what << " #" << i;
    EXPECT_NEAR(std::get<3>(a.judged[i]), std::get<3>(b.judged[i]), 1e-9) << what << " #" << i;
  }
  EXPECT_EQ(a.score, b.score) << what;
  EXPECT_EQ(a.hits, b.hits) << what;
  EXPECT_EQ(a.misses, b.misses) << what;
  EXPECT_EQ(a.bestCombo, b.bestCombo) << what;
  EXPECT_EQ(a.failure, b.failure) << what;
  EXPECT_NEAR(a.failureTime, b.failureTime, 1e-9) << what;
}

// A random chart of taps, holds and swipes on four lanes, and a random player who hits, misses,
// lets holds go early and swipes.
std::pair<ChartData, std::vector<Action>> Fuzz(std::mt19937& random) {
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<NoteData> notes;
  std::vector<Action> script;
  std::array<double, 4> laneFree{};
  double t = 1.0;
  int contact = 0;
  for (int id = 0; id < 60; ++id) {
    t += 0.12 + unit(random) * 0.5;
    int lane = static_cast<int>(unit(random) * 4) % 4;
    if (t < laneFree[lane]) continue;
    double pick = unit(random);
    double offset = (unit(random) - 0.5) * 0.3;  // some beyond the windows
    bool skip = unit(random) < 0.12;
    if (pick < 0.6) {
      notes.push_back(Note(id, lane, t));
      laneFree[lane] = t + 0.05;
      if (!skip) {
        script.push_back({t + offset, 0, contact, lane});
        script.push_back({t + offset + 0.05, 1, contact, lane});
      }
    } else if (pick < 0.85) {
      double end = t + 0.6 + unit(random) * 1.2;
      notes.push_back(Note(id, lane, t, "hold", end));
      laneFree[lane] = end + 0.05;
      if (!skip) {
        script.push_back({t + offset, 0, contact, lane});
        double letGo = unit(random) < 0.3 ? t + (end - t) * unit(random) : end + 0.02;
        script.push_back({std::max(letGo, t + offset + 0.01), 1, contact, lane});
      }
    } else {
      notes.push_back(Note(id, lane, t, "swipe", 0, 2));
      laneFree[lane] = t + 0.05;
      if (!skip) {
        script.push_back({t + offset, 0, contact, lane});
        script.push_back({t + offset + 0.03, 2, contact, lane, 0, 0.6});
        script.push_back({t + offset + 0.06, 1, contact, lane});
      }
    }
    ++contact;
  }
  std::stable_sort(script.begin(), script.end(), [](const Action& a, const Action& b) { return a.time < b.time; });
  return {Chart(std::move(notes), t + 3), std::move(script)};
}

std::vector<SongSection> ThreeSections(double duration) {
  std::vector<SongSection> sections(3);
  for (int i = 0; i < 3; ++i) {
    sections[i].start = duration * i / 3;
    sections[i].end = duration * (i + 1) / 3;
  }
  return sections;
}

TEST(RhythmSessionSteps, RandomChartsAndPlayersJudgeTheSameAtThirtyAndTwoHundredFortyHertz) {
  std::mt19937 random(20240611);
  for (int round = 0; round < 40; ++round) {
    auto [chart, script] = Fuzz(random);
    auto sections = ThreeSections(chart.duration);
    for (bool stop : {false, true}) {
      Outcome coarse = Play(chart, sections, script, 1.0 / 30, stop);
      Outcome fine = Play(chart, sections, script, 1.0 / 240, stop);
      ExpectSame(coarse, fine, "round " + std::to_string(round) + (stop ? " stop-on-miss" : ""));
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(RhythmSessionSteps, FlawlessPlayScoresTheMaximumAtEveryStep) {
  std::vector<NoteData> notes = Taps(14, 1.0, 0.4);
  notes.push_back(Note(14, 1, 7.0, "hold", 9.0));
  notes.push_back(Note(15, 2, 9.5, "swipe", 0, 2));
  std::vector<Action> script;
  for (int i = 0; i < 14; ++i) {
    script.push_back({1.0 + i * 0.4, 0, i, 0});
    script.push_back({1.05 + i * 0.4, 1, i, 0});
  }
  script.push_back({7.0, 0, 14, 1});
  script.push_back({9.02, 1, 14, 1});
  script.push_back({9.5, 0, 15, 2});
  script.push_back({9.52, 2, 15, 2, 0, 0.6});
  script.push_back({9.55, 1, 15, 2});
  ChartData chart = Chart(notes, 12);
  auto sections = std::vector<SongSection>{ThreeSections(12)[0]};
  sections[0].end = 12;
  ChartData withSections = chart;
  withSections.sections = sections;
  const int maximum = RhythmSession(withSections, 0.34, 0.21).MaxPossibleScore();
  for (double step : {1.0 / 30, 1.0 / 60, 1.0 / 120, 1.0 / 240}) {
    Outcome out = Play(chart, sections, script, step, true);
    EXPECT_EQ(out.score, maximum) << step;
    EXPECT_EQ(out.misses, 0) << step;
  }
}

TEST(RhythmSessionSteps, AMissDueBeforeATickResetsTheMultiplierBeforeTheTickPays) {
  // Lane 0: 25 quick taps lift the multiplier; a hold on lane 1 ticks at 11.25, and the tap at
  // 10.95 on lane 2 expires at 10.95 + 0.34 (+ grace) = 11.39 — after that tick, before the next.
  std::vector<NoteData> notes = Taps(25, 1.0, 0.3);
  notes.push_back(Note(25, 1, 11.0, "hold", 12.4));
  notes.push_back(Note(26, 2, 10.95 - 0.3, "tap"));
  std::sort(notes.begin(), notes.end(), [](const NoteData& a, const NoteData& b) { return a.time < b.time; });
  for (std::size_t i = 0; i < notes.size(); ++i) notes[i].id = static_cast<int>(i);
  std::vector<Action> script;
  for (int i = 0; i < 25; ++i) {
    script.push_back({1.0 + i * 0.3, 0, i, 0});
    script.push_back({1.02 + i * 0.3, 1, i, 0});
  }
  script.push_back({11.0, 0, 99, 1});
  script.push_back({12.42, 1, 99, 1});
  std::stable_sort(script.begin(), script.end(), [](const Action& a, const Action& b) { return a.time < b.time; });
  ChartData chart = Chart(notes, 14);
  Outcome one = Play(chart, {}, script, 1.0, false);
  ExpectSame(one, Play(chart, {}, script, 1.0 / 240, false), "one-second frames");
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

/*
 * Scoring tests that drive a session with touches at known times and compare its score,
 * multiplier, accuracy and section bonus with totals worked out by hand. The later tests turn to
 * the maximum score a session works out from its chart: flawless plays, generated players and an
 * independently written replay have to reach it or stay at or below it. A session only moves
 * forward through the times it is given, so each test makes its presses, moves and advances in
 * time order before it reads the counters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "core/session/ArtistChallenge.h"
#include "core/session/SessionScripts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

TEST(RhythmSessionScoreTest, TenPerfectPlusTaps) {
  RhythmSession session = Session(Taps(10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(session.Tap(0, 1.0 + i).Grade, Grade::PerfectPlus);
  // 1000 x 9 + 10 x (1 + ... + 9) + 2 x (1000 + 100): the tenth head raises the multiplier first.
  EXPECT_EQ(session.Score(), 11650);
  EXPECT_EQ(session.Multiplier(), 2);
  EXPECT_EQ(session.Combo(), 10);
  EXPECT_EQ(session.MaxPossibleScore(), 11650);
  EXPECT_EQ(session.Accuracy(), 100.0);
  EXPECT_EQ(session.ScoreMedal(), 4);
  EXPECT_EQ(session.ScoreProgress(), 1.0);
}

TEST(RhythmSessionScoreTest, SingleHoldMaximum) {
  // 500 + 10 at the head, two ticks of 25, 500 at the end.
  RhythmSession session = Session({Note(0, 1, 1.0, "hold", 1.5)});
  EXPECT_EQ(session.MaxPossibleScore(), 1060);
  session.Press(1, 1, 1.0);
  EXPECT_EQ(session.Score(), 510);
  // The 0.5 s hold pays ticks 0.25 s apart, at 1.25 and at its end 1.5, so this single advance
  // adds 25 + 25 + 500 to the 510 from the head.
  session.Advance(1.5);
  EXPECT_EQ(session.HoldTicks(), 2);
  EXPECT_EQ(session.Score(), 1060);
}

TEST(RhythmSessionScoreTest, HeadPointsByGrade) {
  struct Case {
    double press;
    int score;
  };
  // A combo of 1 adds 10 to each head, leaving 500, 480 and 375 for the grades: errors of 0, 0.05
  // and 0.1 s give PerfectPlus, Perfect and Good. All three presses come before the first tick at
  // 1.25, so the score holds head points alone.
  for (auto c : std::vector<Case>{{1.0, 510}, {1.05, 490}, {1.1, 385}}) {
    RhythmSession session = Session({Note(0, 1, 1.0, "hold", 3.0)});
    session.Press(1, 1, c.press);
    EXPECT_EQ(session.Score(), c.score) << c.press;
  }
}

TEST(RhythmSessionScoreTest, ComboBonusStopsGrowingAtFifty) {
  RhythmSession session = Session(Taps(51, 1.0, 0.5));
  for (int i = 0; i < 50; ++i) session.Tap(0, 1.0 + i * 0.5);
  const int before = session.Score();
  // Reading the multiplier before the last tap is sound because that tap crosses no tier: 45 hits
  // reach multiplier 4, and hit 51 is only the sixth of the 25 needed for the next. The tap
  // therefore pays 4 x (1000 + 500), where an uncapped combo bonus would add 510.
  const int multiplier = session.Multiplier();
  session.Tap(0, 1.0 + 50 * 0.5);
  EXPECT_EQ(session.Score() - before, multiplier * (1000 + 500));
  EXPECT_EQ(session.BestCombo(), 51);
}

TEST(RhythmSessionScoreTest, MultiplierTiersAndMiss) {
  RhythmSession session = Session(Taps(80, 1.0, 0.5));
  int hit = 0;
  for (; hit < 57; ++hit) session.Tap(0, 1.0 + hit * 0.5);  // 10 + 15 + 20 to reach 4, then 12
  EXPECT_EQ(session.Multiplier(), 4);
  EXPECT_EQ(session.TierHits(), 12);
  EXPECT_EQ(session.TierTarget(), 25);
  // Note 57 lies at 29.5 and note 58 at 30.0, so advancing to 29.9 passes the first one's late
  // window without reaching the next note. Exactly one miss results, and it clears the multiplier,
  // tier hits and combo while the peak and best values stay.
  session.Advance(1.0 + hit * 0.5 + 0.4);  // note 57 expires
  EXPECT_EQ(session.Misses(), 1);
  EXPECT_EQ(session.Multiplier(), 1);
  EXPECT_EQ(session.TierHits(), 0);
  EXPECT_EQ(session.Combo(), 0);
  EXPECT_EQ(session.PeakMultiplier(), 4);
  EXPECT_EQ(session.BestCombo(), 57);
  EXPECT_LT(session.ScoreMedal(), 4);
}

TEST(RhythmSessionScoreTest, TierProgress) {
  RhythmSession session = Session(Taps(80, 1.0, 0.5));
  for (int i = 0; i < 13; ++i) session.Tap(0, 1.0 + i * 0.5);
  EXPECT_EQ(session.Multiplier(), 2);
  // Ten of the 13 hits were spent reaching multiplier 2, which leaves 3 of the 15 needed for the
  // next tier: 3 / 15 = 0.2.
  EXPECT_DOUBLE_EQ(session.TierProgress(), 0.2);
  // Hit 70 completes 10 + 15 + 20 + 25 and reaches the top multiplier. With no further tier the
  // target is 0, and progress reads as a full 1.0.
  for (int i = 13; i < 70; ++i) session.Tap(0, 1.0 + i * 0.5);
  EXPECT_EQ(session.Multiplier(), 5);
  EXPECT_EQ(session.TierProgress(), 1.0);
  EXPECT_EQ(session.TierTarget(), 0);
}

TEST(RhythmSessionScoreTest, Accuracy) {
  RhythmSession session = Session(Taps(2));
  EXPECT_EQ(session.Accuracy(), 100.0);
  session.Tap(0, 1.0);
  session.Tap(0, 2.05);
  // The tap 0.05 s late is Perfect and weighs 96, so the mean with a PerfectPlus is (100 + 96) / 2
  // = 98.
  EXPECT_DOUBLE_EQ(session.Accuracy(), 98.0);
  RhythmSession other = Session(Taps(2));
  other.Tap(0, 1.1);
  // The second note, at 2.0, expires here and counts as 0. With the Good tap weighing 75, the mean
  // is (75 + 0) / 2 = 37.5.
  other.Advance(3);
  EXPECT_DOUBLE_EQ(other.Accuracy(), 37.5);
}

ChartData SectionChart(int notes) {
  ChartData chart = Chart(Taps(notes, 1.0, 0.5));
  SongSection section;
  section.title = "Refrain";
  section.start = 0;
  // The section ends one gap after the last note: 12 notes run from 1.0 to 6.5 and the section
  // closes at 7.0. Tests can thus settle the last note and still be inside the section.
  section.end = 1.0 + notes * 0.5;
  chart.sections = std::vector<SongSection>{section};
  return chart;
}

TEST(RhythmSessionScoreTest, SectionBonus) {
  RhythmSession session(SectionChart(12), 0.34, 0.21);
  std::vector<std::pair<int, int>> paid;
  session.SectionCompleted.Subscribe([&](int s, int bonus) { paid.push_back({s, bonus}); });
  for (int i = 0; i < 12; ++i) session.Tap(0, 1.0 + i * 0.5);
  EXPECT_TRUE(paid.empty());  // the section has not ended yet
  // This is 0.5 microseconds short of the end at 7.0, so the section is paid only because its end
  // is compared with a small tolerance.
  session.Advance(6.9999995);
  EXPECT_EQ(paid, (std::vector<std::pair<int, int>>{{0, 1000}}));
  EXPECT_EQ(session.SectionBonus(), 1000);
  EXPECT_EQ(session.SectionsCleared(), 1);
  session.CompleteTimeline(100);
  EXPECT_EQ(paid.size(), 1u);  // judged once
  EXPECT_EQ(session.MaxPossibleScore(), session.Score());

  // Eleven flawless notes earn no bonus where twelve earn 1000, so the size of a section matters
  // as well as its being free of misses.
  RhythmSession small(SectionChart(11), 0.34, 0.21);
  for (int i = 0; i < 11; ++i) small.Tap(0, 1.0 + i * 0.5);
  small.CompleteTimeline(100);
  EXPECT_EQ(small.SectionBonus(), 0);

  RhythmSession missed(SectionChart(12), 0.34, 0.21);
  // Starting at 1 leaves the note at 1.0 untouched. The other eleven are hit, and that one miss is
  // enough to lose both the bonus and the cleared count.
  for (int i = 1; i < 12; ++i) missed.Tap(0, 1.0 + i * 0.5);
  missed.CompleteTimeline(100);
  EXPECT_EQ(missed.SectionBonus(), 0);
  EXPECT_EQ(missed.SectionsCleared(), 0);
}

TEST(RhythmSessionScoreTest, HoldAcrossTheSectionEndDelaysTheBonus) {
  ChartData chart = SectionChart(12);
  // The hold starts inside the section but ends a second after its end at 7.0. At 7.5 the section
  // is over yet its last note is still open, so it can only be judged at 8.0.
  chart.notes->back() = Note(11, 0, 6.5, "hold", 8.0);
  RhythmSession session(chart, 0.34, 0.21);
  for (int i = 0; i < 11; ++i) session.Tap(0, 1.0 + i * 0.5);
  session.Press(1, 0, 6.5);
  session.Advance(7.5);
  EXPECT_EQ(session.SectionsCleared(), 0);
  session.Advance(8.0);
  EXPECT_EQ(session.SectionsCleared(), 1);
}

TEST(RhythmSessionScoreTest, ReferenceCoversEveryKind) {
  RhythmSession session =
      Session({Note(0, 0, 1.0), Note(1, 1, 1.0, "small"), Note(2, 2, 1.5, "swipe", 0, 1),
               Note(3, 3, 2.0, "hold_swipe", 3.0, -2), SlideNote(4, 0, 2.0, 3.5, {0, 0.5, 0.6, 1.5}, {0, 0, 1, 1}),
               Note(5, 1, 4.0, "hold", 4.6)});
  // Play it the way the replay does and compare.
  session.Tap(0, 1.0);
  session.Tap(1, 1.0);
  session.Press(2, 2, 1.5);
  session.Move(2, 0.3, 0, 1.5);
  session.Press(3, 3, 2.0);
  session.Press(4, 0, 2.0);
  // Steps of 0.01 s keep the slide's finger following its path, which shifts from 0 to 1 between
  // 2.5 and 2.6. The hold_swipe on contact 3 ends at 3.0 and needs its downward gesture at that
  // very time, hence the move at k == 300.
  for (int k = 200; k <= 350; ++k) {
    const double t = k / 100.0;
    session.FollowSlides(t);
    session.Advance(t);
    if (k == 300) session.Move(3, 0, -0.3, t);
  }
  session.Press(5, 1, 4.0);
  session.Advance(4.6);
  EXPECT_TRUE(session.Settled());
  EXPECT_EQ(session.Misses(), 0);
  EXPECT_GT(session.MaxPossibleScore(), 6000);
  EXPECT_EQ(session.Score(), session.MaxPossibleScore());
}

// A press takes the later of two notes of a lane at one time; the flawless play still performs
// both: each swipe gesture is made by the finger that took the swipe.
TEST(RhythmSessionScoreTest, TheFlawlessPlayPerformsBothNotesOfALaneAtOneTime) {
  const ChartData chart = Chart({Note(0, 0, 1.0), Note(1, 0, 1.0, "swipe", 0, 1), Note(2, 2, 2.0, "hold", 3.0),
                                 Note(3, 2, 2.0, "hold_swipe", 3.0, 2)});
  RhythmSession session(chart, 0.34, 0.21);
  EXPECT_EQ(session.Press(1, 0, 1.0).NoteIndex, 1);
  // Contact 1 took the swipe although the swipe is second in the chart, so the gesture has to come
  // from contact 1. The same holds below for contact 3, which took the hold_swipe.
  session.Move(1, 0.3, 0, 1.0);
  EXPECT_EQ(session.Press(2, 0, 1.0).NoteIndex, 0);
  EXPECT_EQ(session.Press(3, 2, 2.0).NoteIndex, 3);
  EXPECT_EQ(session.Press(4, 2, 2.0).NoteIndex, 2);
  session.Advance(3.0);
  session.Move(3, 0, 0.3, 3.0);
  EXPECT_TRUE(session.Settled());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(session.FinalGradeAt(i), Grade::PerfectPlus) << i;
  EXPECT_EQ(session.Score(), session.MaxPossibleScore());
  const ArtistTempo tempo = ArtistChallenge::Tempo(chart);
  EXPECT_EQ(tempo.scores.back(), RhythmSession(chart, 0.34, 0.21).MaxPossibleScore());
}

// Over generated charts (some lanes hold two notes at one time), a player who is never early and
// makes every gesture at once never scores above the maximum, and one exactly on time reaches it.
TEST(RhythmSessionScoreTest, NoPromptPlayerScoresAboveTheMaximum) {
  std::mt19937 random(4711);
  int shared = 0;
  for (int round = 0; round < 240; ++round) {
    // Even rounds play exactly on time and must equal the maximum, while odd rounds spread their
    // touches and are held only to the upper bound.
    const double spread = round % 2 ? 0.03 : 0.0;
    Script script = GeneratedScript(random, 24, Player{spread, false, true});
    script.stopOnMiss = false;
    const std::vector<std::size_t> order = FingerOrder(*script.chart.notes);
    // An unsorted finger order means that presses took notes out of chart order, as happens when a
    // lane holds two at one time. The count is checked at the end so that the test cannot pass
    // without having met such charts.
    shared += !std::is_sorted(order.begin(), order.end());
    for (double step : {0.0, 1.0 / 60}) {
      const RunRecord run = PlayScript(script, step);
      const std::int64_t score = run.counters[0];
      const std::int64_t maximum = run.counters.back();
      ASSERT_LE(score, maximum) << "round " << round << " step " << step;
      if (spread == 0) {
        EXPECT_EQ(score, maximum) << "round " << round << " step " << step;
      }
    }
  }
  EXPECT_GT(shared, 20);
}

TEST(RhythmSessionScoreTest, SessionsWithoutReferenceHaveNoMaximum) {
  RhythmSession radio(Chart({}, 31536000), 0.34, 0.21);
  radio.AppendRadio(Taps(3));
  radio.Tap(0, 1.0);
  // Notes appended to a running session earn points but build no maximum, and progress and medal
  // then stay at 0 instead of being measured against a zero total.
  EXPECT_EQ(radio.MaxPossibleScore(), 0);
  EXPECT_EQ(radio.ScoreProgress(), 0.0);
  EXPECT_EQ(radio.ScoreMedal(), 0);
  EXPECT_GT(radio.Score(), 0);
}

}  // namespace
}  // namespace tiko

namespace tiko {
namespace {

using namespace tiko::testing;

// A chart of every kind with sections, generated from a fixed seed.
ChartData MixedChart(unsigned seed, int count) {
  static const char* const kinds[] = {"tap", "small", "hold", "swipe", "hold_swipe", "slide"};
  ChartData chart;
  chart.notes.emplace();
  std::array<double, 4> laneFree{};
  double t = 1.0;
  unsigned state = seed;
  // A small generator of its own fixes the sequence through unsigned wraparound, and the shift
  // drops the low bits, which repeat quickly in this kind of generator. The draws are shared by
  // all choices below, so adding, removing or reordering a call changes the whole chart for a
  // seed.
  auto next = [&state](unsigned range) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % range;
  };
  for (int i = 0; i < count; ++i) {
    t += 0.05 * next(8);
    const int lane = static_cast<int>(next(4));
    // A note waits until 0.3 s after its lane is free, and t follows it so that the notes stay
    // sorted. If a hold in the lane ends at 2.0 and t is 1.5, the note moves to 2.3 and later
    // notes start from there. A zero step still allows equal times on different lanes.
    const double time = std::max(t, laneFree[lane] + 0.3);
    t = time;
    NoteData note = Note(i, lane, time, kinds[next(6)]);
    // Lanes 0 and 2 point right and lanes 1 and 3 left, which keeps horizontal swipes within one
    // thumb's pair of lanes; the session refuses others.
    const int inward = lane % 2 == 0 ? 1 : -1;
    if (*note.kind == "hold" || *note.kind == "hold_swipe") note.end_time = time + 0.4 + 0.1 * next(12);
    if (*note.kind == "swipe") note.direction = next(2) ? inward : 2;
    if (*note.kind == "hold_swipe") note.direction = next(2) ? -2 : inward;
    if (*note.kind == "slide") {
      note.end_time = time + 0.8;
      note.path_t = std::vector<double>{0, 0.3, 0.45, 0.8};
      note.path_x = std::vector<double>{0, 0, inward * 1.0, inward * 1.0};
    }
    laneFree[lane] = std::max(time, note.end_time);
    chart.notes->push_back(note);
  }
  chart.duration = t + 3;
  AddSections(chart, 7.5);
  return chart;
}

// The flawless replay written out with the public calls only and a plainly sorted time set.
int PlainReplay(const ChartData& chart) {
  RhythmSession replay(chart, 0.34, 0.21);
  std::vector<double> times;
  for (const NoteData& n : *chart.notes) {
    times.push_back(n.time);
    if (!RhythmSession::IsHold(n.kind)) continue;
    // Ticks that fall on the end are left out because the end is added on its own. A hold from 1.0
    // to 1.5 gives 1.0, 1.25 and 1.5.
    for (double t = n.time + 0.25; t < n.end_time - 1e-6; t += 0.25) times.push_back(t);
    times.push_back(n.end_time);
    if (*n.kind == "slide")
      for (double p : *n.path_t) times.push_back(n.time + p);
  }
  for (const SongSection& s : *chart.sections) times.push_back(s.end);
  times.push_back(chart.duration);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  auto gesture = [&replay](int contact, int direction, double t) {
    replay.Move(contact,
                direction == 1    ? 0.3
                : direction == -1 ? -0.3
                                  : 0,
                direction == 2    ? 0.3
                : direction == -2 ? -0.3
                                  : 0,
                t);
  };
  std::map<int, int> holders;  // note -> the contact whose press took it
  int next = 0;
  for (double t : times) {
    // The order within one time matters: work already due and slide positions come first, then the
    // closing gestures of hold_swipes, then new presses, and the timeline is completed last so
    // that sections ending now see those notes.
    replay.Advance(t);
    replay.FollowSlides(t);
    for (int i = 0; i < replay.Count(); ++i)
      if (replay.StateAt(i) == NoteState::Active && replay.KindAt(i) == "hold_swipe" &&
          std::fabs(replay.EndAt(i) - t) <= 1e-6)
        gesture(holders.at(i), replay.DirectionAt(i), t);
    while (next < replay.Count() && replay.TimeAt(next) <= t + 1e-6) {
      // The contact is the press count, not the note taken, since the press may take another note
      // of the lane. Later gestures look the finger up in holders for that reason.
      const int taken = replay.Press(next, replay.LaneAt(next), t).NoteIndex;
      if (taken >= 0) holders[taken] = next;
      if (taken >= 0 && replay.KindAt(taken) == "swipe") gesture(next, replay.DirectionAt(taken), t);
      ++next;
    }
    replay.CompleteTimeline(t);
  }
  // A miss would mean the replay was not flawless, and its score would then be no measure for the
  // maximum.
  EXPECT_EQ(replay.Misses(), 0);
  return replay.Score();
}

TEST(RhythmSessionScoreTest, ReferenceMatchesThePlainReplay) {
  for (unsigned seed : {1u, 7u, 42u, 2024u}) {
    ChartData chart = MixedChart(seed, 300);
    RhythmSession session(chart, 0.34, 0.21);
    EXPECT_EQ(session.MaxPossibleScore(), PlainReplay(chart)) << seed;
  }
}

}  // namespace
}  // namespace tiko

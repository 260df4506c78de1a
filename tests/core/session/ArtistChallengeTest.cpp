/*
 * Checks the score an artist opponent sets for the player and the curve along which that score
 * builds up over a song. Tempo plays a chart flawlessly and records the running total at each time
 * it changes and at the chart's end, as two lists of equal length. Its last total has to agree
 * with the maximum that RhythmSession works out for the same chart.
 */
#include "core/session/ArtistChallenge.h"

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/Json.h"
#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;

TEST(ArtistChallengeTest, RatiosTargetsAndBeaten) {
  // Difficulties outside 0 to 2 take the ratio of the nearest end.
  EXPECT_EQ(ArtistChallenge::Ratio(-1), 0.88);
  EXPECT_EQ(ArtistChallenge::Ratio(0), 0.88);
  EXPECT_EQ(ArtistChallenge::Ratio(1), 0.91);
  EXPECT_EQ(ArtistChallenge::Ratio(2), 0.935);
  EXPECT_EQ(ArtistChallenge::Ratio(3), 0.935);
  // 0.935 x 10,001 = 9350.935, which becomes 9351.
  EXPECT_EQ(ArtistChallenge::Target(10001, 2), 9351);  // 0.935 x 10 001 rounded up
  EXPECT_EQ(ArtistChallenge::Target(1000, 0), 880);
  EXPECT_EQ(ArtistChallenge::Target(0, 1), 0);
  // Equalling the target is not enough, the player must exceed it. With a maximum of 0 nothing
  // counts as beaten, whatever the score.
  EXPECT_FALSE(ArtistChallenge::Beaten(9351, 10001, 2));
  EXPECT_TRUE(ArtistChallenge::Beaten(9352, 10001, 2));
  EXPECT_FALSE(ArtistChallenge::Beaten(5, 0, 0));
}

TEST(ArtistChallengeTest, TempoOfASingleHold) {
  const ArtistTempo tempo = ArtistChallenge::Tempo(Chart({Note(0, 1, 1.0, "hold", 1.5)}, 60));
  EXPECT_EQ(tempo.times, (std::vector<double>{1.0, 1.25, 1.5, 60}));
  // Head 500 + combo 10, a tick of 25, the last tick and the end 500.
  EXPECT_EQ(tempo.scores, (std::vector<int>{510, 535, 1060, 1060}));
}

TEST(ArtistChallengeTest, TempoReachesTheMaximumOfEveryKind) {
  std::vector<NoteData> notes = Taps(14, 1.0, 0.6, 0);
  notes.push_back(Note(14, 2, 10.0, "hold_swipe", 11.0, 1));
  notes.push_back(Note(15, 3, 12.0, "swipe", 0, -1));
  notes.push_back(SlideNote(16, 0, 13.0, 15.0, {0, 0.5, 1.0}, {0, 1, 0}));
  notes.push_back(Note(17, 1, 16.0, "small"));
  ChartData chart = Chart(notes, 30);
  // The last tap is at 1.0 + 13 x 0.6 = 8.8 and the next note at 10.0, so at 9.5 nothing but the
  // section bonus is paid.
  chart.sections = std::vector<SongSection>{{"Strophe", 0, 9.5, 0.5f}, {"Refrain", 9.5, 30, 0.9f}};
  const ArtistTempo tempo = ArtistChallenge::Tempo(chart);
  const RhythmSession session(chart, 0.34, 0.21);
  ASSERT_FALSE(tempo.scores.empty());
  EXPECT_EQ(tempo.scores.back(), session.MaxPossibleScore());
  EXPECT_EQ(tempo.times.size(), tempo.scores.size());
  EXPECT_TRUE(std::is_sorted(tempo.times.begin(), tempo.times.end()));
  EXPECT_TRUE(std::is_sorted(tempo.scores.begin(), tempo.scores.end()));
  // The first section of 14 flawless taps pays its bonus when it ends.
  const auto atEnd = std::find(tempo.times.begin(), tempo.times.end(), 9.5) - tempo.times.begin();
  // The difference between neighbouring entries isolates the bonus of 1000.
  EXPECT_EQ(tempo.scores[atEnd] - tempo.scores[atEnd - 1], 500 * 2);
}

TEST(ArtistChallengeTest, TempoRecordKeys) {
  ArtistTempo tempo{{1.0, 2.5}, {1010, 2030}};
  EXPECT_EQ(JsonWrite(tempo, false), R"({"times":[1.0,2.5],"scores":[1010,2030]})");
}

TEST(ArtistChallengeTest, TempoOfARefusedChartRaisesTheSessionError) {
  // Lane 5 is outside 0 to 3.
  EXPECT_THROW(ArtistChallenge::Tempo(Chart({Note(0, 5, 1.0)})), ArgumentError);
  // Here the notes are not set at all, which is refused, unlike an empty list.
  ChartData absent;
  absent.duration = 10;
  EXPECT_THROW(ArtistChallenge::Tempo(absent), ArgumentError);
}

}  // namespace
}  // namespace tiko

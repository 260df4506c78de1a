/*
 * Pins exact results for the JSON form of chart data and for the note and beat helpers that
 * playing relies on. Charts come from inline JSON or are built in place, and the helpers are
 * called as static functions on plain values, so no test here needs a running session. The tests
 * share no state and can run in any order. Many expected values sit right on a limit or next to
 * it, so a changed tolerance or comparison shows up as a failed case.
 */
#include "core/chart/ChartData.h"

#include <gtest/gtest.h>

#include "base/Json.h"
#include "core/chart/BeatTimeline.h"
#include "core/session/RhythmSession.h"

namespace tiko {
namespace {

// Path times count from the note's start and path offsets from its lane. With the default length
// the note runs from 1.0 to 3.0, so path times may go from 0 to 2.0.
NoteData Slide(int lane, std::vector<double> t, std::vector<double> x, double length = 2.0) {
  NoteData note;
  note.lane = lane;
  note.time = 1.0;
  note.kind = "slide";
  note.end_time = 1.0 + length;
  note.path_t = std::move(t);
  note.path_x = std::move(x);
  return note;
}

TEST(ChartDataTest, ReadsKeysAndKeepsAbsentArraysAbsent) {
  auto chart = JsonRead<ChartData>(R"({"song_id":"s1","chart_revision":"full-3","duration":90.5,
    "sections":[{"title":"Refrain","start":1,"end":2,"energy":0.75}],
    "notes":[{"id":7,"lane":2,"event_id":3,"time":1.25,"kind":"hold","voice":"kick","end_time":2,"direction":0}],
    "beat_times":[0.5,1.0]})");
  EXPECT_EQ(chart.song_id, "s1");
  EXPECT_TRUE(chart.FullSong());
  EXPECT_EQ(chart.duration, 90.5);
  ASSERT_TRUE(chart.sections);
  EXPECT_EQ((*chart.sections)[0].title, "Refrain");
  EXPECT_EQ((*chart.sections)[0].energy, 0.75f);
  // An ASSERT, not an EXPECT, because the next line dereferences the optional.
  ASSERT_TRUE(chart.notes);
  const NoteData& note = (*chart.notes)[0];
  EXPECT_EQ(note.id, 7);
  EXPECT_EQ(note.lane, 2);
  EXPECT_EQ(note.event_id, 3);
  EXPECT_EQ(note.kind, "hold");
  EXPECT_EQ(note.voice, "kick");
  EXPECT_EQ(note.end_time, 2.0);
  // Keys missing from the JSON must leave the optional empty; an empty vector would count as
  // present and fail here.
  EXPECT_FALSE(note.path_t);
  EXPECT_FALSE(chart.kick_times);
  EXPECT_FALSE(chart.vocal_words);
  EXPECT_FALSE(chart.title);
}

TEST(ChartDataTest, WritesKeysInDeclaredOrder) {
  NoteData note;
  note.kind = "tap";
  // The whole text is compared, so moving a field, leaving out nulls or writing 0.0 as 0 breaks
  // this. Empty optionals are written as null.
  EXPECT_EQ(JsonWrite(note), R"({"id":0,"lane":0,"event_id":0,"time":0.0,"kind":"tap","voice":null,"end_time":0.0,)"
                             R"("direction":0,"path_t":null,"path_x":null})");
  auto text = JsonWrite(ChartData{});
  EXPECT_LT(text.find("\"song_id\""), text.find("\"instrument_attacks\""));
  EXPECT_LT(text.find("\"vocal_source_sha256\""), text.find("\"vocal_words\""));
}

TEST(ChartDataTest, FullSongIsOrdinalAndNeedsARevision) {
  ChartData chart;
  EXPECT_FALSE(chart.FullSong());
  // The match is case-sensitive and needs more than the bare word: "full" without the hyphen is
  // refused.
  for (auto [revision, full] : std::vector<std::pair<const char*, bool>>{
           {"full-1", true}, {"Full-1", false}, {"FULL-1", false}, {"arcade-1", false}, {"full", false}}) {
    chart.chart_revision = revision;
    EXPECT_EQ(chart.FullSong(), full) << revision;
  }
}

TEST(ChartDataTest, KindTests) {
  struct Case {
    const char* kind;
    bool tap, hold, known;
  };
  // A swipe is known yet neither tap nor hold, so code that branches on the first two tests must
  // still handle a third case.
  for (auto c : std::vector<Case>{{"tap", true, false, true},
                                  {"small", true, false, true},
                                  {"hold", false, true, true},
                                  {"hold_swipe", false, true, true},
                                  {"slide", false, true, true},
                                  {"swipe", false, false, true},
                                  {"Tap", false, false, false},
                                  {"", false, false, false}}) {
    EXPECT_EQ(RhythmSession::IsTap(c.kind), c.tap) << c.kind;
    EXPECT_EQ(RhythmSession::IsHold(c.kind), c.hold) << c.kind;
    EXPECT_EQ(RhythmSession::Known(c.kind), c.known) << c.kind;
  }
  // The kind of a note is optional, so the tests must also take an absent one, which counts as
  // unknown.
  std::optional<std::string> absent;
  EXPECT_FALSE(RhythmSession::Known(absent));
  EXPECT_TRUE(RhythmSession::IsHold(std::optional<std::string>("slide")));
  EXPECT_FALSE(RhythmSession::Finite(std::nan("")));
  EXPECT_TRUE(RhythmSession::Finite(1e300));
}

TEST(ChartDataTest, ValidPathCases) {
  struct Case {
    const char* name;
    int lane;
    std::vector<double> t, x;
    bool valid;
  };
  // Offsets are limited by the pair of lanes a thumb covers, plus 0.3 on either side. From lane 0
  // that allows -0.3 to 1.3; from lane 3 the pair starts one lane to the left, so -1.3 reaches
  // 1.7, which is 0.3 outside lane 2.
  for (const auto& c : std::vector<Case>{
           {"two points", 0, {0, 1}, {0, 1}, true},
           {"one point", 0, {0}, {0}, false},
           {"late start", 0, {0.001, 1}, {0, 1}, false},
           {"offset start", 0, {0, 1}, {0.01, 1}, false},
           {"equal times", 0, {0, 1, 1}, {0, 0.5, 1}, false},
           {"0.31 left of the thumb", 0, {0, 1}, {0, -0.31}, false},
           {"0.3 left of the thumb", 0, {0, 1}, {0, -0.3}, true},
           {"1.3 right of the thumb", 0, {0, 1}, {0, 1.3}, true},
           {"1.31 right of the thumb", 0, {0, 1}, {0, 1.31}, false},
           {"second thumb", 3, {0, 1}, {0, -1.3}, true},
           {"second thumb too far", 3, {0, 1}, {0, -1.31}, false},
           {"beyond the end", 0, {0, 2.1}, {0, 1}, false},
           {"at the end", 0, {0, 2.0}, {0, 1}, true},
           {"not finite", 0, {0, 1}, {0, std::nan("")}, false},
           {"lengths differ", 0, {0, 1, 1.5}, {0, 1}, false},
       }) {
    EXPECT_EQ(RhythmSession::ValidPath(Slide(c.lane, c.t, c.x)), c.valid) << c.name;
  }
  // Only the times are absent here; the offsets stay present but empty.
  NoteData noPath = Slide(0, {}, {});
  noPath.path_t.reset();
  EXPECT_FALSE(RhythmSession::ValidPath(noPath));
}

TEST(ChartDataTest, PathOffsetInterpolatesAndHoldsTheEnds) {
  // Between points the offset is linear: 0.25 is halfway from 0 to 1 and gives 0.5, while 0.75 is
  // halfway from 1 to -0.5 and gives 0.25.
  NoteData note = Slide(1, {0, 0.5, 1.0}, {0, 1, -0.5});
  EXPECT_EQ(RhythmSession::PathOffset(note, -1), 0.0);
  EXPECT_DOUBLE_EQ(RhythmSession::PathOffset(note, 0.25), 0.5);
  EXPECT_EQ(RhythmSession::PathOffset(note, 0.5), 1.0);
  EXPECT_DOUBLE_EQ(RhythmSession::PathOffset(note, 0.75), 0.25);
  EXPECT_EQ(RhythmSession::PathOffset(note, 1.0), -0.5);
  EXPECT_EQ(RhythmSession::PathOffset(note, 5.0), -0.5);
  NoteData bare;
  EXPECT_EQ(RhythmSession::PathOffset(bare, 0.3), 0.0);

  // Starting values outside the path's range reveal an output that was never written.
  double low = 9, high = 9;
  // The extremes need not lie at the window's ends. The high of 1.0 is the inner point at 0.5,
  // while the low is the value at 0.9: 1 - 1.5 * 0.8 = -0.2.
  RhythmSession::PathRange(note, 0.1, 0.9, low, high);
  EXPECT_NEAR(low, -0.2, 1e-12);
  EXPECT_EQ(high, 1.0);
  RhythmSession::PathRange(note, -3, 0.2, low, high);  // clamped to the note
  EXPECT_EQ(low, 0.0);
  EXPECT_DOUBLE_EQ(high, 0.4);
  RhythmSession::PathRange(bare, 0, 1, low, high);
  EXPECT_EQ(low, 0.0);
  EXPECT_EQ(high, 0.0);
}

TEST(ChartDataTest, DrawnPathEasesSteps) {
  // The step from 0 to 1 takes 0.1 s in the path, but the drawn one starts between 0.39 and 0.40
  // and ends between 0.70 and 0.71. It is stretched to about 0.3 s around the same midpoint, 0.55.
  NoteData note = Slide(0, {0, 0.5, 0.6, 2.0}, {0, 0, 1, 1});
  EXPECT_NEAR(RhythmSession::DrawnPathOffset(note, 0.39), 0.0, 1e-12);
  EXPECT_GT(RhythmSession::DrawnPathOffset(note, 0.40), 0.0);
  EXPECT_DOUBLE_EQ(RhythmSession::DrawnPathOffset(note, 0.55), 0.5);
  EXPECT_LT(RhythmSession::DrawnPathOffset(note, 0.70), 1.0);
  EXPECT_NEAR(RhythmSession::DrawnPathOffset(note, 0.71), 1.0, 1e-12);
  EXPECT_EQ(RhythmSession::DrawnPathOffset(note, 3.0), 1.0);
  // A lone point has no segment to interpolate, so its offset holds at other times too.
  NoteData single = Slide(0, {0}, {0.25});
  EXPECT_EQ(RhythmSession::DrawnPathOffset(single, 1.0), 0.25);
}

TEST(ChartDataTest, CopyIsDeep) {
  NoteData bare;
  bare.kind = "tap";
  NoteData copy = RhythmSession::Copy(bare);
  EXPECT_FALSE(copy.path_t);
  EXPECT_FALSE(copy.path_x);
  NoteData slide = Slide(0, {0, 1}, {0, 1});
  NoteData other = RhythmSession::Copy(slide);
  (*other.path_x)[1] = 0.5;
  EXPECT_EQ((*slide.path_x)[1], 1.0);
  EXPECT_EQ(JsonWrite(RhythmSession::Copy(slide)), JsonWrite(slide));
}

TEST(ChartDataTest, BeatPositions) {
  // Outside the beats the position goes on at the spacing of the nearest interval: time 0 lies one
  // interval before beat 0 and gives -1, time 4 one interval after beat 2 and gives 3.
  std::vector<double> beats{1, 2, 3};
  EXPECT_EQ(BeatTimeline::Position(beats, 0), -1.0);
  EXPECT_EQ(BeatTimeline::Position(beats, 1.5), 0.5);
  EXPECT_EQ(BeatTimeline::Position(beats, 3), 2.0);
  EXPECT_EQ(BeatTimeline::Position(beats, 4), 3.0);
  // Fewer than two beats give no interval, so the position falls back to 0.
  EXPECT_EQ(BeatTimeline::Position(std::vector<double>{1}, 4), 0.0);
  EXPECT_EQ(BeatTimeline::Position(std::optional<std::vector<double>>{}, 4), 0.0);
  EXPECT_EQ(BeatTimeline::Position(std::vector<double>{1, 1}, 4), 0.0);  // no interval to scale by
}

}  // namespace
}  // namespace tiko

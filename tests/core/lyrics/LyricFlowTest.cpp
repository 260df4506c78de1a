#include "core/lyrics/LyricFlow.h"

#include <gtest/gtest.h>

#include "core/session/RhythmSession.h"

namespace tiko {
namespace {

NoteData Note(int id, double time, std::string voice, int lane = 0) {
  NoteData note;
  note.id = id;
  note.lane = lane;
  note.time = time;
  note.kind = "tap";
  note.voice = std::move(voice);
  return note;
}

LyricPhrase Phrase(double start, double ende, bool adlib = false, bool shown = true) {
  return LyricPhrase{"line", start, ende, adlib, shown, {}};
}

LyricTimeline Lyrics(std::vector<LyricPhrase> phrases) {
  LyricData data;
  data.schema = 1;
  data.woerter.emplace();
  data.phrasen = std::move(phrases);
  return LyricTimeline(std::move(data));
}

// Source time = song time + 10. Notes in song time: vocals at 1, 2 (line 0, source 11 .. 12.5),
// a kick at 4 and a vocal at 5 (line 1, source 14 .. 15.5), a vocal at 8.04 just after line 2 (source
// 17 .. 18) ends, nothing under line 3.
ChartData Chart() {
  ChartData chart;
  chart.duration = 30;
  chart.notes = std::vector<NoteData>{Note(0, 1, "vocal"), Note(1, 2, "vocal", 1), Note(2, 4, "kick"),
                                      Note(3, 5, "vocal"), Note(4, 8.04, "vocal", 2)};
  return chart;
}

constexpr double kShift = 10;
constexpr double kLate = 0.2;
// A line settles after its end (or its notes' end), the late window and 0.11 s.
constexpr double kSettle0 = 12.5 + kLate + 0.11;

TEST(LyricFlow, ReportsALineOnceWhenAllItsVocalNotesWereHit) {
  LyricTimeline timeline = Lyrics({Phrase(11, 12.5), Phrase(14, 15.5), Phrase(17, 18), Phrase(20, 21)});
  RhythmSession session(Chart(), kLate, 0.21);
  LyricFlow flow(timeline, session, kShift, 0, 30);
  session.Tap(0, 1.0);
  session.Tap(1, 2.0);
  EXPECT_EQ(flow.Advance(kSettle0 - 0.01), -1);
  EXPECT_EQ(flow.Advance(kSettle0), 0);
  EXPECT_EQ(flow.Advance(kSettle0 + 0.1), -1);  // once only
}

TEST(LyricFlow, AMissedOrUnplayedNoteSpoilsTheLine) {
  LyricTimeline timeline = Lyrics({Phrase(11, 12.5), Phrase(14, 15.5)});
  RhythmSession session(Chart(), kLate, 0.21);
  LyricFlow flow(timeline, session, kShift, 0, 30);
  session.Tap(0, 1.0);  // the second vocal of line 0 is never played
  session.Advance(6);
  EXPECT_EQ(flow.Advance(kSettle0), -1);
  EXPECT_EQ(flow.Advance(15.5 + kLate + 0.11), -1);  // kick hit or not, the vocal at 5 was missed
}

TEST(LyricFlow, NotesJustOutsideTheLineBelongToIt) {
  // The vocal at 18.04 lies 0.04 s after line 2 and is linked; its miss spoils the line.
  LyricTimeline timeline = Lyrics({Phrase(17, 18)});
  RhythmSession session(Chart(), kLate, 0.21);
  LyricFlow flow(timeline, session, kShift, 0, 30);
  double settle = 8.04 + kShift + kLate + 0.11;  // after the linked note's end, not the line's
  session.Advance(9);
  EXPECT_EQ(flow.Advance(settle), -1);
  RhythmSession played(Chart(), kLate, 0.21);
  LyricFlow again(timeline, played, kShift, 0, 30);
  played.Tap(2, 8.04);
  EXPECT_EQ(again.Advance(settle - 0.001), -1);
  EXPECT_EQ(again.Advance(settle), 0);
}

TEST(LyricFlow, LinesThatCannotCountAreMarkedWithoutReport) {
  struct Case {
    const char* name;
    LyricPhrase phrase;
    double from, to;
    double at;
  };
  for (const auto& c : {
           Case{"hidden", Phrase(11, 12.5, false, false), 0, 30, kSettle0},
           Case{"ad-lib", Phrase(11, 12.5, true), 0, 30, kSettle0},
           Case{"starts before the playable range", Phrase(11, 12.5), 1.5, 30, kSettle0},
           Case{"ends after the playable range", Phrase(11, 12.5), 0, 2, kSettle0},
           Case{"settled too long ago", Phrase(11, 12.5), 0, 30, kSettle0 + 0.76},
           Case{"no vocal notes", Phrase(20, 21), 0, 30, 21 + kLate + 0.11},
       }) {
    LyricTimeline timeline = Lyrics({c.phrase});
    RhythmSession session(Chart(), kLate, 0.21);
    LyricFlow flow(timeline, session, kShift, c.from, c.to);
    session.Tap(0, 1.0);
    session.Tap(1, 2.0);
    EXPECT_EQ(flow.Advance(c.at), -1) << c.name;
    EXPECT_EQ(flow.Advance(c.at - 0.5), -1) << c.name;
  }
}

TEST(LyricFlow, ReturnsTheLastLineThatQualifiedInOneCall) {
  LyricTimeline timeline = Lyrics({Phrase(11, 12.5), Phrase(14, 15.5)});
  RhythmSession session(Chart(), kLate, 0.21);
  LyricFlow flow(timeline, session, kShift, 0, 30);
  session.Tap(0, 1.0);
  session.Tap(1, 2.0);
  session.Tap(0, 4.0);
  session.Tap(0, 5.0);
  EXPECT_EQ(flow.Advance(15.5 + kLate + 0.11), 1);  // line 0 settled 3 s ago: too old to report
}

}  // namespace
}  // namespace tiko

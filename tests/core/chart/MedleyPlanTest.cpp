/*
 * Builds three-song medleys from synthetic charts and checks how MedleyPlan cuts a hook from each
 * source, overlaps neighbours by a crossfade and merges the results into one chart. Many tests
 * start from ThreePlain and change a field or two, so the untouched sources keep known values:
 * hooks of 35 s with 66 notes, starting at 0, 34.65 and 69.3. FailureOf turns a constructor
 * failure into its message, while the other tests read the finished plan. Each test builds its own
 * sources, so none depends on another.
 */
#include "core/chart/MedleyPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/Errors.h"
#include "core/session/RhythmSession.h"

namespace tiko {
namespace {

NoteData Note(double time, std::string kind = "tap", double end = 0, int lane = 0) {
  NoteData note;
  note.lane = lane;
  note.time = time;
  note.kind = std::move(kind);
  note.end_time = end;
  note.voice = "kick";
  return note;
}

// A chart without vocals: taps every half second, beats every 1.25 s (so a bar line every 5 s),
// kicks every second, one section from 0.
ChartData Plain(std::string id, std::string revision, double duration = 60, float energy = 0.8f) {
  ChartData chart;
  // The title must read id before the next line moves the string away.
  chart.title = "Titel " + id;
  chart.song_id = std::move(id);
  chart.chart_revision = std::move(revision);
  chart.duration = duration;
  chart.source_start = 3;
  // The list is optional, so it has to be engaged before the loop can push through the arrow.
  chart.notes.emplace();
  // Steps of 0.5, 1.25 and 1 are exact in binary, so the sums do not drift and tests can count
  // events exactly. The lane follows the whole second: the taps at 5 and 5.5 both get lane 1.
  for (double t = 0; t < duration; t += 0.5) chart.notes->push_back(Note(t, "tap", 0, static_cast<int>(t) % 4));
  chart.beat_times.emplace();
  for (double t = 0; t < duration; t += 1.25) chart.beat_times->push_back(t);
  chart.kick_times.emplace();
  for (double t = 0.5; t < duration; t += 1) chart.kick_times->push_back(t);
  chart.sections = std::vector<SongSection>{SongSection{"Refrain", 0, duration, energy}};
  return chart;
}

std::vector<ChartData> ThreePlain() { return {Plain("a", "full-1"), Plain("b", "full-2"), Plain("c", "full-3")}; }

// An empty result means the plan was built. Only ArgumentError is caught; an exception of an
// unrelated type escapes and fails the calling test.
std::string FailureOf(const std::vector<ChartData>& sources) {
  try {
    MedleyPlan plan(sources, "2026-03-01", "hard");
  } catch (const ArgumentError& error) {
    return error.what();
  }
  return "";
}

TEST(MedleyPlan, HooksOfChartsWithoutVocalsStartAndEndOnBarLines) {
  MedleyPlan plan(ThreePlain(), "2026-03-01", "hard");
  for (int k = 0; k < 3; ++k) {
    EXPECT_DOUBLE_EQ(plan.Durations()[k], 35.0) << k;  // the bar lines at 0 and 35
    // The hook begins at chart time 0, so its place in the recording is just the chart's
    // source_start of 3.
    EXPECT_DOUBLE_EQ(plan.SourceStarts()[k], 3.0) << k;
  }
  // Fade-in 0.35 meets fade-out 0.65: the smaller one is the crossfade.
  EXPECT_DOUBLE_EQ(plan.FadeIns()[0], 0.35);
  EXPECT_DOUBLE_EQ(plan.FadeOuts()[0], 0.35);
  // The last hook has no successor to overlap with, so its fade-out keeps the full 0.65 s.
  EXPECT_DOUBLE_EQ(plan.FadeOuts()[2], 0.65);
  // A hook starts one crossfade before the previous one ends: 35 - 0.35 = 34.65, then 34.65 + 35 -
  // 0.35 = 69.3.
  EXPECT_DOUBLE_EQ(plan.Starts()[1], 34.65);
  EXPECT_DOUBLE_EQ(plan.Starts()[2], 69.3);
  EXPECT_DOUBLE_EQ(plan.Ends()[2], 104.3);
  EXPECT_DOUBLE_EQ(plan.Chart().duration, 104.3);
}

TEST(MedleyPlan, CombinedChart) {
  MedleyPlan plan(ThreePlain(), "2026-03-01", "hard");
  const ChartData& chart = plan.Chart();
  EXPECT_EQ(chart.song_id, "tages-gig");
  EXPECT_EQ(chart.title, "Tages-Gig");
  EXPECT_EQ(chart.difficulty, "hard");
  // The revision carries the day and then id and revision of the sources in playing order, so a
  // new revision of one source gives the medley a new one too.
  EXPECT_EQ(chart.chart_revision, "gig-2-2026-03-01-a-full-1-b-full-2-c-full-3");
  ASSERT_TRUE(chart.notes && chart.sections && chart.beat_times && chart.kick_times);
  // Per hook the taps from 1.5 to 34.0 s: 66 notes.
  ASSERT_EQ(chart.notes->size(), 3u * 66);
  for (std::size_t i = 0; i < chart.notes->size(); ++i) {
    // Ids are renumbered to the index in the merged list; the ids of the sources would collide.
    EXPECT_EQ((*chart.notes)[i].id, static_cast<int>(i));
    if (i > 0) {
      EXPECT_GE((*chart.notes)[i].time, (*chart.notes)[i - 1].time);
    }
  }
  EXPECT_DOUBLE_EQ((*chart.notes)[0].time, 1.5);
  // Index 66 is the first note of the second hook: its own time 1.5 shifted by that hook's start.
  EXPECT_DOUBLE_EQ((*chart.notes)[66].time, 34.65 + 1.5);
  EXPECT_EQ((*chart.notes)[0].end_time, 0.0);
  ASSERT_EQ(chart.sections->size(), 3u);
  EXPECT_EQ((*chart.sections)[1].title, "SONG 2 / 3 · Titel b");
  EXPECT_DOUBLE_EQ((*chart.sections)[1].start, 34.65);
  // The end is 34.65 + 35 = 69.65, which lies after the third start at 69.3, so neighbouring
  // sections overlap by the crossfade.
  EXPECT_DOUBLE_EQ((*chart.sections)[1].end, 69.65);
  EXPECT_FLOAT_EQ((*chart.sections)[1].energy, 0.8f);
  // Beats 0, 1.25, ..., 33.75 per hook (28), kicks 0.5 ... 34.5 (35), in ascending order.
  EXPECT_EQ(chart.beat_times->size(), 3u * 28);
  EXPECT_EQ(chart.kick_times->size(), 3u * 35);
  // Order holds across the seams because the last kick of hook 0 is at 34.5 and the first of hook
  // 1 at 35.15.
  EXPECT_TRUE(std::is_sorted(chart.beat_times->begin(), chart.beat_times->end()));
  EXPECT_TRUE(std::is_sorted(chart.kick_times->begin(), chart.kick_times->end()));
  EXPECT_DOUBLE_EQ((*chart.kick_times)[35], 34.65 + 0.5);
}

TEST(MedleyPlan, TheCombinedChartIsPlayable) {
  MedleyPlan plan(ThreePlain(), "2026-03-01", "hard");
  RhythmSession session(plan.Chart(), RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
  EXPECT_EQ(session.Count(), 3 * 66);
  EXPECT_GT(session.MaxPossibleScore(), 0);
}

TEST(MedleyPlan, SectionEnergyIsAtLeastOneHalf) {
  std::vector<ChartData> sources = ThreePlain();
  // An energy of 0.2 is raised to 0.5, whereas the 0.8 of the plain charts passes through
  // unchanged.
  sources[0].sections = std::vector<SongSection>{SongSection{"Strophe", 0, 60, 0.2f}};
  sources[1].sections.reset();  // no sections: one from the musical start with energy 0.5
  MedleyPlan plan(sources, "d", "easy");
  EXPECT_FLOAT_EQ((*plan.Chart().sections)[0].energy, 0.5f);
  EXPECT_FLOAT_EQ((*plan.Chart().sections)[1].energy, 0.5f);
}

TEST(MedleyPlan, HoldsKeepTheirShiftedEndOtherKindsEndAtTheirHead) {
  std::vector<ChartData> sources = ThreePlain();
  ChartData& second = sources[1];
  second.notes->clear();
  for (int i = 0; i < 7; ++i) second.notes->push_back(Note(2 + i, "tap", 0, 0));
  // A stray end time on a tap is not read: the tap still belongs to the hook ...
  second.notes->push_back(Note(20, "swipe", 500, 1));
  second.notes->back().direction = 1;
  // ... while a hold must end inside it.
  second.notes->push_back(Note(25, "hold", 26, 2));
  // This hold starts well inside the hook but ends at 34.5, past the last tap time kept in a plain
  // hook (34.0), so the whole note is dropped.
  second.notes->push_back(Note(30, "hold", 34.5, 2));
  MedleyPlan plan(sources, "d", "hard");
  const auto& notes = *plan.Chart().notes;
  // Nine notes survive in the middle hook: seven taps, the swipe and the first hold. They follow
  // the 66 of hook 0, so the swipe sits at 66 + 7.
  ASSERT_EQ(notes.size(), 66u + 9 + 66);
  EXPECT_EQ(notes[66 + 7].kind, "swipe");
  EXPECT_EQ(notes[66 + 7].end_time, 0.0);
  EXPECT_EQ(notes[66 + 7].direction, 1);
  EXPECT_DOUBLE_EQ(notes[66 + 8].end_time, 34.65 + 26);
  EXPECT_EQ(notes[66 + 8].id, 66 + 8);
}

TEST(MedleyPlan, VocalGapsGiveTheBoundaries) {
  struct Case {
    const char* name;
    double secondPhraseStart;
    double duration;
  };
  // The first phrase ends at 34.9, so its padded span ends at 34.96. A gap of 0.15 s to the next
  // padded span gives no boundary, and the hook runs to the song's end (59.06 + 0.85); a gap of
  // 0.17 s gives one in its middle.
  for (auto c : {Case{"gap 0.15", 35.17, 59.91}, Case{"gap 0.17", 35.19, 35.045}}) {
    std::vector<ChartData> sources = ThreePlain();
    // Without beats there is no bar line to snap to, so the boundary falls in the middle of the
    // vocal gap.
    sources[0].beat_times.reset();
    // Spans are padded by 0.06 s on both sides. A second start at 35.19 becomes 35.13, the gap
    // from 34.96 is 0.17 and its middle 35.045; a start at 35.17 leaves only 0.15.
    sources[0].vocal_phrases = std::vector<MusicalSpan>{MusicalSpan{0.5, 34.9}, MusicalSpan{c.secondPhraseStart, 59}};
    MedleyPlan plan(sources, "d", "hard");
    EXPECT_NEAR(plan.Durations()[0], c.duration, 1e-9) << c.name;
    EXPECT_NEAR(plan.FadeIns()[0], 0.35, 1e-12) << c.name;  // 0.44 s of room before the first word
  }
}

TEST(MedleyPlan, ShortRoomShortensTheFadeAndTheCrossfade) {
  std::vector<ChartData> sources = ThreePlain();
  ChartData& first = sources[0];
  first.vocal_phrases = std::vector<MusicalSpan>{MusicalSpan{0.26, 10}, MusicalSpan{21, 34.5}};
  // The word from 36 bounds the gap after the phrase ending at 34.5: padding gives 34.56 and
  // 35.94, and the bar line at 35 lies between them.
  first.vocal_words = std::vector<VocalWord>{VocalWord{10.27, 20, 9.73, 1}, VocalWord{36, 50, 14, 1}};
  MedleyPlan plan(sources, "d", "hard");
  EXPECT_NEAR(plan.FadeIns()[0], 0.2, 1e-12);     // the first word starts 0.2 s after the boundary at 0
  EXPECT_NEAR(plan.Durations()[0], 35.0, 1e-12);  // the bar line in the gap 34.56 .. 35.94
  // The hook ends 0.44 s after the last word before it; the next hook fades in over 0.35 s.
  EXPECT_NEAR(plan.FadeOuts()[0], 0.35, 1e-12);
  EXPECT_NEAR(plan.Starts()[1], 35 - 0.35, 1e-12);
  EXPECT_NEAR(plan.Ends()[0] - plan.Starts()[1], 0.35, 1e-12);
}

TEST(MedleyPlan, Failures) {
  struct Case {
    const char* name;
    std::vector<ChartData> sources;
    const char* message;
  };
  std::vector<ChartData> shortFirst = ThreePlain();
  shortFirst[0].duration = 36.1;
  std::vector<ChartData> noNotes = ThreePlain();
  noNotes[1].notes.reset();
  std::vector<ChartData> emptyNotes = ThreePlain();
  emptyNotes[1].notes->clear();
  std::vector<ChartData> fewNotes = ThreePlain();
  fewNotes[2].notes->resize(10);  // only 0 .. 4.5 s: seven notes after the opening room
  // Chart 0 keeps only the taps at 0, 0.5 and 1, all before the opening room ends, and chart 1 is
  // too short. The expected message belongs to chart 0, so an early duration check over all
  // sources would break this case.
  std::vector<ChartData> twoBad = ThreePlain();
  twoBad[0].notes->resize(3);
  twoBad[1].duration = 10;
  std::vector<ChartData> nanDuration = ThreePlain();
  // Comparisons with NaN are false, so a plain "shorter than" test would let this duration
  // through.
  nanDuration[0].duration = std::nan("");
  for (const auto& c : {
           Case{"two charts", {Plain("a", "r"), Plain("b", "r")}, "A gig needs three charts."},
           Case{"four charts",
                {Plain("a", "r"), Plain("b", "r"), Plain("c", "r"), Plain("d", "r")},
                "A gig needs three charts."},
           Case{"36.1 s", shortFirst, "The hook needs a complete recording."},
           Case{"NaN duration", nanDuration, "The hook needs a complete recording."},
           Case{"absent notes", noNotes, "The hook needs a complete recording."},
           Case{"no notes", emptyNotes, "The hook needs a complete recording."},
           Case{"seven notes", fewNotes, "No complete playable musical phrase in this recording."},
           Case{"first failure wins", twoBad, "No complete playable musical phrase in this recording."},
       }) {
    EXPECT_EQ(FailureOf(c.sources), c.message) << c.name;
  }
  EXPECT_EQ(FailureOf(ThreePlain()), "");
}

TEST(MedleyPlan, HostileEvidenceIsIgnored) {
  std::vector<ChartData> sources = ThreePlain();
  double nan = std::nan("");
  sources[0].vocal_words = std::vector<VocalWord>{VocalWord{nan, 3, 0, 0}, VocalWord{4, nan, 0, 0}};
  // Index 4 held the beat at 5 s, the second bar line. A NaN counted as a beat would move every
  // later bar line by one position.
  sources[0].beat_times->insert(sources[0].beat_times->begin() + 4, nan);
  sources[0].notes->push_back(Note(nan));
  sources[1].kick_times->push_back(std::numeric_limits<double>::infinity());
  MedleyPlan plan(sources, "d", "hard");
  for (double beat : *plan.Chart().beat_times) EXPECT_TRUE(std::isfinite(beat));
  for (double kick : *plan.Chart().kick_times) EXPECT_TRUE(std::isfinite(kick));
  for (const NoteData& note : *plan.Chart().notes) EXPECT_TRUE(std::isfinite(note.time));
}

TEST(MedleyPlan, GainFadesWithAnEqualPowerCurve) {
  MedleyPlan plan(ThreePlain(), "d", "hard");
  double start = plan.Starts()[1];
  EXPECT_EQ(plan.Gain(1, start), 0.0);
  // Halfway through a fade the gain is sin(pi/4), about 0.707. Two hooks at that level add up to
  // constant power, since 0.5 + 0.5 = 1.
  EXPECT_NEAR(plan.Gain(1, start + plan.FadeIns()[1] / 2), std::sin(std::numbers::pi / 4), 1e-12);
  EXPECT_NEAR(plan.Gain(1, start + 10), 1.0, 1e-15);
  EXPECT_EQ(plan.Gain(1, plan.Ends()[1]), 0.0);
  EXPECT_EQ(plan.Gain(1, plan.Ends()[1] + 3), 0.0);
  EXPECT_EQ(plan.Gain(1, start - 0.01), 0.0);
  // This is the same moment as the middle of hook 1's fade-in, because both fades span the one
  // crossfade from 34.65 to 35.
  EXPECT_NEAR(plan.Gain(0, plan.Ends()[0] - plan.FadeOuts()[0] / 2), std::sin(std::numbers::pi / 4), 1e-9);
  EXPECT_THROW(plan.Gain(3, 1), ArgumentOutOfRange);
}

TEST(MedleyPlan, SegmentAtPrefersTheLaterSegmentInACrossfade) {
  MedleyPlan plan(ThreePlain(), "d", "hard");
  // Times outside the medley are clamped to the first or last segment, so the result is a usable
  // index even at -1 or 1000.
  EXPECT_EQ(plan.SegmentAt(-1), 0);
  EXPECT_EQ(plan.SegmentAt(34.64), 0);
  EXPECT_EQ(plan.SegmentAt(plan.Starts()[1]), 1);
  EXPECT_EQ(plan.SegmentAt(34.9), 1);  // segment 0 still fading out
  EXPECT_EQ(plan.SegmentAt(plan.Starts()[2]), 2);
  EXPECT_EQ(plan.SegmentAt(69.29), 1);
  EXPECT_EQ(plan.SegmentAt(1000), 2);
}

TEST(MedleyPlan, DailyRotationHashesTheDayKey) {
  // The rotation is the unsigned hash modulo the count: 2731745201 % 7 = 3.
  EXPECT_EQ(MedleyPlan::DailyRotation("2026-03-01", 7), 3);  // FNV-1a 2731745201
  EXPECT_EQ(MedleyPlan::DailyRotation("2026-12-26", 40), 12);
  EXPECT_EQ(MedleyPlan::DailyRotation("", 7), static_cast<int>(2166136261u % 7));
  // A count of zero or less yields 0, which avoids a division by zero.
  EXPECT_EQ(MedleyPlan::DailyRotation("2026-03-01", 0), 0);
  EXPECT_EQ(MedleyPlan::DailyRotation("2026-03-01", -4), 0);
  EXPECT_EQ(MedleyPlan::DailyRotation("2026-03-01", 1), 0);
  // Over 16-bit text units: "ä" is one unit 0xE4, not its two UTF-8 bytes.
  EXPECT_EQ(MedleyPlan::DailyRotation("\xC3\xA4", 1000003), 129247);
}

}  // namespace
}  // namespace tiko

/*
 * Checks that ChartAudit::Validate turns each broken chart rule into its exact text, in a fixed
 * order. The builders Arcade, FullSong and Vocal return charts that pass, and Plain wraps a few
 * notes that only the per-note rules look at. A test spoils one aspect and compares the whole
 * list, which also proves that no other rule spoke up; Has is used where further entries may
 * appear. The revision text and the difficulty select which rules run, so changing either in a
 * builder can silence or trigger rules far from the one being tested.
 */
#include "core/chart/ChartAudit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "base/NumberFormat.h"
#include "core/session/SessionCharts.h"

namespace tiko {
namespace {

using namespace tiko::testing;
using Texts = std::vector<std::string>;

// Looks for the exact text, so a different number or unit inside a message counts as absent.
bool Has(const Texts& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// An empty revision keeps whatever Chart has set. Such a chart carries no arcade or full-song
// marking, so a single note passes without any complaint about density, gaps or finale.
ChartData Plain(std::vector<NoteData> notes, std::string difficulty = "normal", std::string revision = "") {
  ChartData chart = Chart(std::move(notes));
  chart.difficulty = std::move(difficulty);
  if (!revision.empty()) chart.chart_revision = std::move(revision);
  return chart;
}

// `count` taps from `start`, `spacing` apart, cycling lanes 0, 2, 1, 3 so that neither a lane nor
// a thumb is ever crowded.
std::vector<NoteData> Spread(int count, double start, double spacing) {
  // Lanes 0 and 1 belong to the first thumb, 2 and 3 to the second. The cycle therefore alternates
  // thumbs, and a lane comes back only after four notes: at 0.66 s spacing a thumb rests 1.32 s
  // and a lane 2.64 s.
  static constexpr int kLanes[] = {0, 2, 1, 3};
  std::vector<NoteData> notes;
  for (int i = 0; i < count; ++i) notes.push_back(Note(i, kLanes[i % 4], start + i * spacing));
  return notes;
}

// An easy arcade cut that passes every rule: 120 s, 1.5 notes per second from 1.0 s.
ChartData Arcade(std::string difficulty = "easy", int count = 180, double spacing = 0.66) {
  // 180 notes in 120 s are 1.5 per second, and the last falls at 1.0 + 179 * 0.66 = 119.14 s,
  // inside the chart. Tests that move notes later use 178 to keep the last one in range.
  ChartData chart = Chart(Spread(count, 1.0, spacing), 120);
  chart.difficulty = std::move(difficulty);
  chart.chart_revision = "arcade-1";
  chart.source_start = 10;
  chart.source_duration = 200;
  return chart;
}

// A full-song chart of 60 s that passes every rule: a note every second, every third one a hold.
ChartData FullSong() {
  // Notes run from 1 to 58 s, and the loop turns indices 0, 3, ... 57 into 20 holds. The last hold
  // ends at 58.5 s, one second before musical_end. Tests below rely on these numbers.
  ChartData chart = Chart(Spread(58, 1.0, 1.0), 60);
  for (int i = 0; i < 58; i += 3) {
    (*chart.notes)[i].kind = "hold";
    (*chart.notes)[i].end_time = (*chart.notes)[i].time + 0.5;
  }
  chart.difficulty = "normal";
  chart.chart_revision = "full-1";
  chart.source_duration = 60;
  chart.musical_start = 0.5;
  chart.musical_end = 59.5;
  chart.kick_times = std::vector<double>{1.0, 2.0, 3.0};
  return chart;
}

// A vocal-bound arcade cut whose evidence is complete and aligned.
ChartData Vocal() {
  // Three notes in 120 s would be far too sparse for an ordinary arcade cut. That this chart
  // passes shows that the density and gap rules do not apply to a vocal-bound one.
  ChartData chart = Chart({Note(0, 0, 1.0), Note(1, 2, 2.0), Note(2, 1, 3.0)}, 120);
  chart.difficulty = "normal";
  chart.chart_revision = "arcade-vocal-1";
  chart.source_start = 10;
  chart.source_duration = 200;
  chart.source_sha256 = "ab";
  chart.vocal_source_sha256 = "ab";
  chart.vocal_words = std::vector<VocalWord>{{1.0, 1.2, 0.2, 0.9}, {2.0, 2.2, 0.2, 0.9}, {3.0, 3.2, 0.2, 0.9}};
  chart.vocal_phrases = std::vector<MusicalSpan>{{0.5, 3.5}};
  chart.vocal_attacks = std::vector<double>{1.0, 2.0, 3.0};
  return chart;
}

// Names are matched exactly, so "Hard" falls back to the same chord rest as "easy", and an empty
// name gets the fallback thumb gap of 0.5 s.
TEST(ChartAuditTest, TablesByDifficultyAndKind) {
  EXPECT_EQ(ChartAudit::ChordRest("normal"), 0.5);
  EXPECT_EQ(ChartAudit::ChordRest("hard"), 0.44);
  EXPECT_EQ(ChartAudit::ChordRest("extreme"), 0.24);
  EXPECT_EQ(ChartAudit::ChordRest("easy"), 0.45);
  EXPECT_EQ(ChartAudit::ChordRest("Hard"), 0.45);
  EXPECT_EQ(ChartAudit::ThumbGap("normal"), 0.36);
  EXPECT_EQ(ChartAudit::ThumbGap("hard"), 0.28);
  EXPECT_EQ(ChartAudit::ThumbGap("extreme"), 0.22);
  EXPECT_EQ(ChartAudit::ThumbGap(""), 0.5);
  // The sizes scale the card spacing tested further down: 0.48 s times the mean of both sizes, so
  // a tap next to a small card needs 0.48 * 0.75 = 0.36 s.
  EXPECT_EQ(ChartAudit::CardSize("small"), 0.5);
  EXPECT_EQ(ChartAudit::CardSize("hold"), 1.0);
  ChartData chart;
  // Without a revision the chart is not stem-bound. Both the full and the arcade stem prefix
  // count, the vocal one does not.
  EXPECT_FALSE(ChartAudit::StemChart(chart));
  chart.chart_revision = "full-stem-2";
  EXPECT_TRUE(ChartAudit::StemChart(chart));
  chart.chart_revision = "arcade-stem-1";
  EXPECT_TRUE(ChartAudit::StemChart(chart));
  chart.chart_revision = "full-vocal-1";
  EXPECT_FALSE(ChartAudit::StemChart(chart));
}

TEST(ChartAuditTest, ChartTheSessionRefusesYieldsOnlyItsMessage) {
  struct Case {
    std::string name;
    std::function<void(ChartData&)> spoil;
    std::string message;
  };
  // The spoiled notes sit at different indices, so the messages that name a position also prove
  // that the right note was found.
  const std::vector<Case> cases = {
      {"absent notes", [](ChartData& c) { c.notes.reset(); }, "Invalid chart duration or notes."},
      {"lane outside", [](ChartData& c) { (*c.notes)[1].lane = 4; }, "Invalid or unsorted chart note at 1"},
      {"NaN time", [](ChartData& c) { (*c.notes)[2].time = std::nan(""); }, "Invalid or unsorted chart note at 2"},
      {"unknown kind", [](ChartData& c) { (*c.notes)[0].kind = "drag"; }, "Unknown note: drag"},
      {"short hold",
       [](ChartData& c) {
         (*c.notes)[0].kind = "hold";
         (*c.notes)[0].end_time = 1.1;
       },
       "Invalid hold duration."},
      // refused only by the reference replay, which the audit otherwise spares itself
      {"endless section",
       [](ChartData& c) {
         c.sections = std::vector<SongSection>{{std::nullopt, 0, INFINITY, 0}};
       },
       "The song time must be finite."},
  };
  for (const Case& c : cases) {
    ChartData chart = Arcade("normal");  // too sparse for normal, but no rule runs
    c.spoil(chart);
    // Comparing the whole list matters: at 1.5 notes per second a normal chart would otherwise add
    // its density entry after the refusal.
    EXPECT_EQ(ChartAudit::Validate(chart), Texts{c.message}) << c.name;
  }
}

TEST(ChartAuditTest, AcceptableChartsHaveNoEntries) {
  EXPECT_EQ(ChartAudit::Validate(Plain(Spread(40, 1.0, 0.5))), Texts{});
  EXPECT_EQ(ChartAudit::Validate(Arcade()), Texts{});
  EXPECT_EQ(ChartAudit::Validate(FullSong()), Texts{});
  EXPECT_EQ(ChartAudit::Validate(Vocal()), Texts{});
}

TEST(ChartAuditTest, ArcadeWindow) {
  ChartData shortCut = Arcade();
  // The cut must be 120 s long. At 119.9 s the last note at 119.14 s still fits, so only the
  // window is reported.
  shortCut.duration = 119.9;
  EXPECT_EQ(ChartAudit::Validate(shortCut), Texts{"Invalid arcade source window."});

  ChartData overshoot = Arcade();
  overshoot.source_duration = 130;
  // 10.002 + 120 passes the end of the 130 s recording by 2 ms and is refused. The 0.9 ms of the
  // next start is tolerated as rounding.
  overshoot.source_start = 10.002;
  EXPECT_EQ(ChartAudit::Validate(overshoot), Texts{"Invalid arcade source window."});
  overshoot.source_start = 10.0009;
  EXPECT_EQ(ChartAudit::Validate(overshoot), Texts{});

  ChartData byDuration = Arcade();
  byDuration.chart_revision = "cut-3";  // arcade because it has a source recording
  EXPECT_EQ(ChartAudit::Validate(byDuration), Texts{});
  // NaN makes ordered comparisons false, so a length that is not a number has to end in the window
  // entry and not slip past a limit. The arcade revision marks the chart without help from the
  // length.
  byDuration.source_duration = std::nan("");
  byDuration.chart_revision = "arcade-3";
  EXPECT_EQ(ChartAudit::Validate(byDuration), Texts{"Invalid arcade source window."});
}

TEST(ChartAuditTest, ArcadeOpening) {
  const std::string lead = "Arcade opening must have at least 0.8 seconds of lead.";
  auto shifted = [](std::string revision, double first) {
    ChartData chart = Arcade("easy", 178);
    for (NoteData& note : *chart.notes) note.time += first - 1.0;
    chart.chart_revision = std::move(revision);
    return ChartAudit::Validate(chart);
  };
  EXPECT_TRUE(Has(shifted("arcade-1", 0.7), lead));
  EXPECT_FALSE(Has(shifted("arcade-1", 0.8), lead));
  EXPECT_TRUE(Has(shifted("arcade-1", 1.9), lead));
  EXPECT_FALSE(Has(shifted("arcade-1", 1.8), lead));
  // A vocal-bound cut may begin later than 1.8 s, but the lead of 0.8 s still holds for it.
  EXPECT_FALSE(Has(shifted("arcade-vocal-1", 1.9), lead));
  EXPECT_TRUE(Has(shifted("arcade-vocal-1", 0.7), lead));
}

TEST(ChartAuditTest, ArcadeGapsByDifficulty) {
  // A gap of 2.3 s after the 10th note.
  auto withGap = [](std::string difficulty) {
    ChartData chart = Arcade(std::move(difficulty), 178);
    // Moving every note from index 10 on by 1.64 s widens one gap from 0.66 to 2.3 s and leaves
    // the rest alone. The last of the 178 notes ends up at 119.46 s.
    for (std::size_t i = 10; i < chart.notes->size(); ++i) (*chart.notes)[i].time += 2.3 - 0.66;
    return ChartAudit::Validate(chart);
  };
  EXPECT_EQ(withGap("easy"), Texts{});
  // The entry names the note before the gap, index 9 at 6.94 s. The expected number is computed
  // like the note time so that both print the same digits. The chart is also too sparse for
  // normal, hence Has.
  EXPECT_TRUE(Has(withGap("normal"), "Empty musical gap at " + NumberFormat::Invariant().Format(1.0 + 9 * 0.66)));

  ChartData late = Arcade();
  for (NoteData& note : *late.notes) note.time -= 0.2;  // finale 120 - 118.94 = 1.06 s
  late.duration = 121.5;                                // now 2.56 s of finale
  EXPECT_TRUE(Has(ChartAudit::Validate(late), "Empty musical finale."));
}

TEST(ChartAuditTest, ArcadeDensity) {
  EXPECT_EQ(ChartAudit::Validate(Arcade("easy", 156, 0.765)), Texts{});  // 1.3 per second
  // The rate is notes divided by duration: 155 / 120 = 1.2916..., just under the 1.3 that passes,
  // and the quotient is printed unrounded. Each row adapts the spacing so that the last note stays
  // near 119.5 s and no finale entry joins in.
  EXPECT_EQ(ChartAudit::Validate(Arcade("easy", 155, 0.77)),
            Texts{"Arcade density outside difficulty range: 1.2916666666666667"});
  EXPECT_EQ(ChartAudit::Validate(Arcade("easy", 192, 0.62)), Texts{});  // 1.6 per second
  EXPECT_TRUE(Has(ChartAudit::Validate(Arcade("normal")), "Arcade density outside difficulty range: 1.5"));
  EXPECT_TRUE(Has(ChartAudit::Validate(Arcade("hard", 300, 0.396)), "Arcade density outside difficulty range: 2.5"));
}

// A full-song chart has to cover its recording from the very start. A start of 1 s is refused, and
// so is a recording 2 ms longer than the chart.
TEST(ChartAuditTest, FullRecordingWindowAndSpan) {
  ChartData moved = FullSong();
  moved.source_start = 1;
  EXPECT_EQ(ChartAudit::Validate(moved), Texts{"Invalid full recording window."});
  ChartData longer = FullSong();
  longer.source_duration = 60.002;
  EXPECT_EQ(ChartAudit::Validate(longer), Texts{"Invalid full recording window."});
  ChartData span = FullSong();
  // The measured span may not reach past the chart, which ends at 60 s.
  span.musical_end = 60.5;
  EXPECT_EQ(ChartAudit::Validate(span), Texts{"Invalid measured musical span."});
}

TEST(ChartAuditTest, FullSongGapsAndFinale) {
  ChartData gap = FullSong();
  // 2.5 s from the end of the hold at 10.0 s to the next note.
  for (std::size_t i = 10; i < gap.notes->size(); ++i) {
    (*gap.notes)[i].time += 2.0;
    (*gap.notes)[i].end_time += 2.0;
  }
  // Chart, recording and musical end grow by the same 2 s as the notes. The last hold still ends
  // one second before musical_end, so the gap is the only entry. It is reported from the end of
  // the hold, 10.5 s, not from its head.
  gap.duration = gap.source_duration = 62;
  gap.musical_end = 61.5;
  EXPECT_EQ(ChartAudit::Validate(gap), Texts{"Empty full-song musical gap at 10.5"});

  ChartData finale = FullSong();
  // Both lengths are raised together, since a difference between them would report the recording
  // window first.
  finale.duration = finale.source_duration = 61;
  finale.musical_end = 60.91;  // 2.41 s after the last hold's end
  EXPECT_EQ(ChartAudit::Validate(finale), Texts{"Missing full-song finale."});

  ChartData stem = FullSong();  // evidence-bound charts skip the walk and the sustain rules
  stem.chart_revision = "full-stem-1";
  stem.musical_end = 59.9;
  stem.kick_times.reset();
  // The missing vocal evidence is reported, but the removed kick times are not, so a stem chart is
  // spared the kick rule too.
  EXPECT_EQ(ChartAudit::Validate(stem), Texts{"Missing source-bound vocal evidence."});
}

TEST(ChartAuditTest, SustainsAndKicks) {
  const std::string sustains = "Choreography requires 12 to 18 measured sustains.";
  // Three of the 20 holds become taps, which leaves 17.
  ChartData few = FullSong();
  for (int i : {0, 3, 6}) (*few.notes)[i].kind = "tap";
  EXPECT_EQ(ChartAudit::Validate(few), Texts{sustains});  // 18 holds pass, 17 do not

  ChartData arcade2 = Arcade();
  // The same notes pass as arcade-1, so it is the revision that brings in the sustain rule. A kick
  // time is set to keep the kick entry out of the result.
  arcade2.chart_revision = "arcade-2";
  arcade2.kick_times = std::vector<double>{1.0};
  EXPECT_EQ(ChartAudit::Validate(arcade2), Texts{sustains});
  // Indices 0, 4, ... 44 give 12 holds, enough for an arcade cut although the full song above
  // fails with 17. They all lie in lane 0, yet the thumb is free again 0.74 s after each head,
  // well before its next note at 1.32 s.
  for (int i = 0; i < 12 * 4; i += 4) {
    (*arcade2.notes)[i].kind = "hold";
    (*arcade2.notes)[i].end_time = (*arcade2.notes)[i].time + 0.5;
  }
  EXPECT_EQ(ChartAudit::Validate(arcade2), Texts{});

  ChartData noKicks = FullSong();
  noKicks.kick_times = std::vector<double>{};
  EXPECT_EQ(ChartAudit::Validate(noKicks), Texts{"Measured kick track missing."});
  ChartData badKicks = FullSong();
  // Five of the six are wrong: -0.5 is negative, 1.5 goes back behind 2.0, NaN is no time, 61.0
  // lies past the 60 s chart, and 3.0 goes back behind 61.0. The order is thus checked against the
  // preceding entry even if that one was itself refused.
  badKicks.kick_times = std::vector<double>{-0.5, 2.0, 1.5, std::nan(""), 61.0, 3.0};
  EXPECT_EQ(ChartAudit::Validate(badKicks), Texts(5, "Invalid measured kick time."));
}

// The required distance shrinks with the cards: 0.48 s for two taps, 0.36 s for a tap and a small
// card, 0.24 s for two small ones. The message says 480 ms in all cases.
TEST(ChartAuditTest, CardSpacing) {
  struct Case {
    std::string firstKind, secondKind;
    double gap;
    bool fails;
  };
  const std::vector<Case> cases = {
      {"tap", "tap", 0.48, false},  {"tap", "tap", 0.47, true},      {"tap", "small", 0.36, false},
      {"tap", "small", 0.35, true}, {"small", "small", 0.24, false}, {"small", "small", 0.23, true},
  };
  for (const Case& c : cases) {
    for (const std::string revision : {"musical-6", "musical-8", "musical-5", ""}) {
      // Both notes share lane 0. Extreme is used because it allows small cards and its thumb gap
      // of 0.22 s is below the shortest distance tried, 0.23 s, so neither rule adds an entry.
      ChartData chart =
          Plain({Note(0, 0, 1.0, c.firstKind), Note(1, 0, 1.0 + c.gap, c.secondKind)}, "extreme", revision);
      // Of the revisions tried, musical-6 and musical-8 turn the rule on. musical-5 and an empty
      // revision leave the same crowded notes unreported.
      const bool checked = revision == "musical-6" || revision == "musical-8";
      const Texts expected =
          c.fails && checked ? Texts{"Card spacing below 480 ms at " + NumberFormat::Invariant().Format(1.0 + c.gap)}
                             : Texts{};
      EXPECT_EQ(ChartAudit::Validate(chart), expected)
          << c.firstKind << " " << c.secondKind << " " << c.gap << " " << revision;
    }
  }
}

TEST(ChartAuditTest, SmallCardsOnlyFromHard) {
  // "Hard" with a capital does not count as hard, so the small card is reported there as well.
  for (const std::string difficulty : {"easy", "normal", "Hard"})
    EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 1, 1.25, "small")}, difficulty)),
              Texts{"Kleine Tasten erst ab Schwer bei 1.250 s."});
  for (const std::string difficulty : {"hard", "extreme"})
    EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 1, 1.25, "small")}, difficulty)), Texts{});
}

TEST(ChartAuditTest, HoldSwipeFinish) {
  struct Case {
    int lane, direction;
    bool comfortable;
  };
  // Lane and direction decide together: 1 passes on lane 0 but not on lane 2, and -1 on lane 3 but
  // not on lane 1. Direction 2 passes on the three lanes tried, -2 fails on lane 0.
  const std::vector<Case> cases = {{0, 1, true},  {0, 2, true},  {1, 2, true},   {1, -1, false},
                                   {2, 1, false}, {3, -1, true}, {0, -2, false}, {2, 2, true}};
  for (const Case& c : cases) {
    ChartData chart = Plain({Note(0, c.lane, 1.0, "hold_swipe", 2.0, c.direction)}, "normal", "musical-8");
    EXPECT_EQ(ChartAudit::Validate(chart), c.comfortable ? Texts{} : Texts{"Uncomfortable hold finish at 1"})
        << c.lane << " " << c.direction;
    // The same note under musical-7 gives no entry, so the rule depends on the revision.
    chart.chart_revision = "musical-7";
    EXPECT_EQ(ChartAudit::Validate(chart), Texts{});
  }
}

// Each note books its thumb until a free time, and an earlier note on that thumb is reported with
// its id. In the last case the hold books thumb 1 until 5.24 s, so the tap at 2.0 s is reported.
// That tap then sets the free time to 2.0 + 0.22 = 2.22 s, and the tap at 2.5 s passes although
// the hold is still running.
TEST(ChartAuditTest, ThumbOccupancy) {
  // A hold keeps its thumb busy 0.24 s past its end.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0, "hold", 2.0), Note(7, 1, 2.2)})),
            Texts{"Daumen 1 ist bei 2.200 s noch belegt (Note 7)."});
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 3, 1.0, "hold", 2.0), Note(7, 2, 2.2)})),
            Texts{"Daumen 2 ist bei 2.200 s noch belegt (Note 7)."});
  // A note exactly at the free time is allowed: 2.0 + 0.24 = 2.24 s.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0, "hold", 2.0), Note(7, 1, 2.24)})), Texts{});
  // Lane 2 belongs to the other thumb, so the hold does not block it at 2.2 s.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0, "hold", 2.0), Note(7, 2, 2.2)})), Texts{});
  // Taps by difficulty, swipes 0.57 s, hold-swipes 0.4 s past their end.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0), Note(1, 1, 1.35)})).size(), 1u);
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0), Note(1, 1, 1.36)})), Texts{});
  // The swipe books its thumb until 1.57 s and the hold-swipe below until 2.4 s. Both following
  // taps come 0.01 s too soon.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0, "swipe", 0, 1), Note(1, 1, 1.56)})).size(), 1u);
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0, "hold_swipe", 2.0, 2), Note(1, 1, 2.39)})).size(), 1u);
  // The busy time is replaced, not extended: a tap inside a long hold ends it early.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(0, 0, 1.0, "hold", 5.0), Note(1, 1, 2.0), Note(2, 0, 2.5)}, "extreme")),
            Texts{"Daumen 1 ist bei 2.000 s noch belegt (Note 1)."});
}

TEST(ChartAuditTest, ChordShapesAndKinds) {
  struct Case {
    int a, b;
    std::string kind;
    std::string difficulty;
    bool shapeFails, kindFails;
  };
  // Lanes 0 with 3 and 1 with 2 are the symmetric pairs; extreme also takes 0 with 2. Hold pairs
  // are accepted from hard on, while a pair of swipes is refused even there.
  const std::vector<Case> cases = {
      {0, 3, "tap", "easy", false, false},    {1, 2, "tap", "normal", false, false},
      {0, 3, "tap", "extreme", false, false}, {0, 2, "tap", "extreme", false, false},
      {0, 2, "tap", "hard", true, false},     {1, 3, "tap", "normal", true, false},
      {0, 3, "hold", "hard", false, false},   {0, 3, "hold", "extreme", false, false},
      {0, 3, "hold", "normal", false, true},  {0, 3, "swipe", "hard", false, true},
  };
  for (const Case& c : cases) {
    const double end = c.kind == "hold" ? 2.0 : 0.0;
    const int direction = c.kind == "swipe" ? 2 : 0;
    // The second note comes 0.5 ms later and still belongs to the chord, which is reported at the
    // time of its first note.
    ChartData chart =
        Plain({Note(0, c.a, 1.0, c.kind, end, direction), Note(1, c.b, 1.0005, c.kind, end, direction)}, c.difficulty);
    Texts expected;
    // The shape entry comes before the kind entry, the order in which the audit adds them.
    if (c.shapeFails) expected.push_back("Chord must be a symmetric two-thumb pair at 1");
    if (c.kindFails) expected.push_back("Chord kinds or release times differ at 1");
    EXPECT_EQ(ChartAudit::Validate(chart), expected) << c.a << c.b << " " << c.kind << " " << c.difficulty;
  }
  // Shape and kind fit here, so releases 0.1 s apart are what is refused.
  ChartData releases = Plain({Note(0, 0, 1.0, "hold", 2.0), Note(1, 3, 1.0, "hold", 2.1)}, "hard");
  EXPECT_EQ(ChartAudit::Validate(releases), Texts{"Chord kinds or release times differ at 1"});
  // The third note, 0.9 ms later, still joins the chord and makes it more than a pair. Other rules
  // may object to three notes as well, so only this entry is looked for.
  ChartData three = Plain({Note(0, 0, 1.0), Note(1, 3, 1.0), Note(2, 2, 1.0009)}, "hard");
  EXPECT_TRUE(Has(ChartAudit::Validate(three), "Chord must be a symmetric two-thumb pair at 1"));
}

// The pause is needed on both sides, and each side that lacks it gets its own entry with the chord
// time and the neighbour's id. The ids 4, 5, 6 and 9 differ from the positions, so printing an
// index would be noticed.
TEST(ChartAuditTest, ChordRecovery) {
  // Normal needs 0.5 s before and after a chord.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(4, 1, 1.5), Note(5, 0, 2.0), Note(6, 3, 2.0), Note(9, 2, 2.5)})), Texts{});
  // 0.4 s is too short for the chord rest of 0.5 s but longer than the thumb gap of 0.36 s, so no
  // thumb entry mixes in.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(4, 1, 1.6), Note(5, 0, 2.0), Note(6, 3, 2.0), Note(9, 2, 2.4)})),
            (Texts{"Chord recovery missing at 2 (note 4)", "Chord recovery missing at 2 (note 9)"}));
  // A hold before the chord counts from its end.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(4, 1, 0.5, "hold", 1.5), Note(5, 0, 2.0), Note(6, 3, 2.0)}, "hard")),
            Texts{});
  // Hard needs 0.44 s and the hold leaves 0.4 s. Its thumb is free again at 1.84 s, so only the
  // recovery is reported.
  EXPECT_EQ(ChartAudit::Validate(Plain({Note(4, 1, 0.5, "hold", 1.6), Note(5, 0, 2.0), Note(6, 3, 2.0)}, "hard")),
            Texts{"Chord recovery missing at 2 (note 4)"});
}

// After a swipe both thumbs must rest, so the other notes here lie on the opposite thumb, where
// the occupancy rule stays silent.
TEST(ChartAuditTest, SwipeRecovery) {
  const std::string text = "Wisch-Erholung beider Daumen fehlt bei 1.000 s.";
  auto audit = [](std::string difficulty, std::string revision, std::vector<NoteData> notes) {
    return ChartAudit::Validate(Plain(std::move(notes), std::move(difficulty), std::move(revision)));
  };
  // The tap follows after 0.3 s, too soon for hard; the later case with 0.38 s passes. Extreme is
  // exempt, and under musical-3 the rule does not run.
  const std::vector<NoteData> tapAfter = {Note(0, 0, 1.0, "swipe", 0, 1), Note(1, 2, 1.3)};
  EXPECT_EQ(audit("hard", "musical-4", tapAfter), Texts{text});
  EXPECT_EQ(audit("extreme", "musical-4", tapAfter), Texts{});
  EXPECT_EQ(audit("hard", "musical-3", tapAfter), Texts{});
  EXPECT_EQ(audit("hard", "musical-4", {Note(0, 0, 1.0, "swipe", 0, 1), Note(1, 2, 1.38)}), Texts{});
  // A hold on the other thumb held across the swipe.
  EXPECT_EQ(audit("hard", "musical-5", {Note(0, 3, 0.5, "hold", 1.5), Note(1, 0, 1.0, "swipe", 0, 2)}), Texts{text});
  // A hold-swipe's pause begins at its end.
  EXPECT_EQ(audit("normal", "musical-8", {Note(0, 0, 0.5, "hold_swipe", 1.0, 2), Note(1, 3, 1.2)}), Texts{text});
}

// The first list holds offsets from the head at 1.0 s, the second the position at each of them.
// Resting until 0.2 and then moving one lane in 0.1 passes on normal. Starting at 0.15 is too
// early, and one lane in 0.05 is too fast.
TEST(ChartAuditTest, Slides) {
  auto slide = [](std::vector<double> t, std::vector<double> x) {
    return SlideNote(0, 0, 1.0, 2.0, std::move(t), std::move(x));
  };
  struct Case {
    std::string name;
    NoteData note;
    std::string difficulty;
    Texts expected;
  };
  const std::vector<Case> cases = {
      {"moving", slide({0, 0.2, 0.3}, {0, 0, 1}), "normal", {}},
      {"easy", slide({0, 0.2, 0.3}, {0, 0, 1}), "easy", {"Gleitnoten erst ab Normal bei 1.000 s."}},
      {"still", slide({0, 1}, {0, 0}), "normal", {"Gleitnote ohne Bewegung bei 1.000 s."}},
      {"early",
       slide({0, 0.15, 0.3}, {0, 0, 1}),
       "hard",
       {"Gleitnote bewegt sich zu früh nach dem Anschlag bei 1.000 s."}},
      {"jump", slide({0, 0.3, 0.35}, {0, 0, 1}), "hard", {"Gleitnote springt zu schnell bei 1.000 s."}},
      {"from the head",
       slide({0, 0.05}, {0, 1}),
       "easy",
       {"Gleitnoten erst ab Normal bei 1.000 s.", "Gleitnote bewegt sich zu früh nach dem Anschlag bei 1.000 s.",
        "Gleitnote springt zu schnell bei 1.000 s."}},
  };
  // The last case breaks three rules at once, which fixes their order: difficulty, early movement,
  // then speed.
  for (const Case& c : cases) EXPECT_EQ(ChartAudit::Validate(Plain({c.note}, c.difficulty)), c.expected) << c.name;
}

TEST(ChartAuditTest, VocalEvidence) {
  const std::string missing = "Missing source-bound vocal evidence.";
  struct Case {
    std::string name;
    std::function<void(ChartData&)> spoil;
  };
  // Complete evidence means at least three words, three attacks, a phrase list and two digests
  // that agree. Each row takes away one of these and must give the one message, with no follow-up
  // entries from the vocal rules.
  const std::vector<Case> cases = {
      {"two words", [](ChartData& c) { c.vocal_words->pop_back(); }},
      {"other source", [](ChartData& c) { c.vocal_source_sha256 = "cd"; }},
      {"no digests",
       [](ChartData& c) {
         // Two absent digests are equal to each other, as are the two empty ones in the next row.
         // Equality alone is therefore not enough; there has to be a value.
         c.vocal_source_sha256.reset();
         c.source_sha256.reset();
       }},
      {"empty digests",
       [](ChartData& c) {
         c.vocal_source_sha256 = "";
         c.source_sha256 = "";
       }},
      {"no phrases", [](ChartData& c) { c.vocal_phrases.reset(); }},
      {"two attacks", [](ChartData& c) { c.vocal_attacks->pop_back(); }},
  };
  for (const Case& c : cases) {
    ChartData chart = Vocal();
    c.spoil(chart);
    EXPECT_EQ(ChartAudit::Validate(chart), Texts{missing}) << c.name;
  }
  ChartData empty = Vocal();
  empty.vocal_phrases = std::vector<MusicalSpan>{};  // present but empty is evidence enough
  EXPECT_EQ(ChartAudit::Validate(empty), Texts{});
}

// The bad records are appended to good ones, so the evidence stays complete and the record checks
// are reached. Each bad record adds its own entry, words first, then phrases, then attacks: three,
// two and two.
TEST(ChartAuditTest, VocalRecords) {
  ChartData chart = Vocal();
  chart.vocal_words->push_back({2.5, 2.4, 0.1, 0.5});  // ends before it starts
  chart.vocal_words->push_back({2.0, 2.2, 0.2, 0.5});  // earlier than the word before
  chart.vocal_words->push_back({3.5, 3.7, 0.2, 1.5});  // confidence above 1
  chart.vocal_phrases->push_back({4.0, 120.002});      // past the chart
  chart.vocal_phrases->push_back({-0.1, 0.2});         // before the chart
  chart.vocal_attacks->push_back(std::nan(""));
  chart.vocal_attacks->push_back(121);
  EXPECT_EQ(
      ChartAudit::Validate(chart),
      (Texts{"Invalid measured vocal word.", "Invalid measured vocal word.", "Invalid measured vocal word.",
             "Invalid vocal phrase.", "Invalid vocal phrase.", "Invalid vocal attack.", "Invalid vocal attack."}));
}

TEST(ChartAuditTest, VocalNotes) {
  ChartData hold = Vocal();
  (*hold.notes)[2] = Note(2, 1, 3.0, "hold", 4.0);
  hold.vocal_words->push_back({3.3, 3.5, 0.2, 0.9});   // rapid, inside the hold
  hold.vocal_words->push_back({3.5, 3.9, 0.4, 0.9});   // long enough
  hold.vocal_words->push_back({3.6, 3.8, 0.2, 0.9});   // rapid
  hold.vocal_words->push_back({3.98, 4.1, 0.1, 0.9});  // too close to the release
  // Two rapid words inside the hold give two entries, both named after the head at 3 s. The word
  // that starts with the hold at 3.0 s is not counted, nor is the one 0.02 s before the release.
  EXPECT_EQ(ChartAudit::Validate(hold),
            (Texts{"Hold crosses rapid vocal words at 3", "Hold crosses rapid vocal words at 3"}));

  ChartData breath = Vocal();
  // The note at 2.0 s lies well inside the first breath. The one at 3.0 s is only 0.5 ms past the
  // start of the second and is not reported, so the edge is treated with a small tolerance.
  breath.phrase_breaths = std::vector<MusicalSpan>{{1.9, 2.1}, {2.9995, 3.5}};
  EXPECT_EQ(ChartAudit::Validate(breath), Texts{"Filler note inside phrase breath at 2"});

  ChartData loose = Vocal();
  (*loose.vocal_attacks)[1] = 2.05;
  // With the attack at 2.05 s only two of three notes are aligned, about 67 percent.
  EXPECT_EQ(ChartAudit::Validate(loose), Texts{"Vocal alignment below 85 percent."});
  // A beat close enough aligns it again. The reach is the distance between the two times: 2.045001
  // lies 0.04500100000000007 s from 2.0 in doubles, just beyond it.
  for (const auto& [beat, aligned] :
       std::vector<std::pair<double, bool>>{{2.045, true}, {1.955, true}, {2.045001, false}, {1.954999, false}}) {
    loose.beat_times = std::vector<double>{beat};
    EXPECT_EQ(ChartAudit::Validate(loose), aligned ? Texts{} : Texts{"Vocal alignment below 85 percent."}) << beat;
  }
  // Only notes inside a phrase count. The note at 2.0 s now falls between the phrases, so two of
  // two are aligned and the chart passes.
  loose.vocal_phrases = std::vector<MusicalSpan>{{0.5, 1.5}, {2.5, 3.5}};  // the loose note is outside
  loose.beat_times.reset();
  EXPECT_EQ(ChartAudit::Validate(loose), Texts{});
}

// Entries follow the notes, and within a note the order is card spacing, small card, thumb. Notes
// 1 and 2 share lane 1 and stand 0.1 s apart where small cards need 0.24 s. Notes 0 and 1 are just
// as close but in different lanes, so there only the thumb is reported.
TEST(ChartAuditTest, EveryRuleAddsItsEntryAndGoesOn) {
  ChartData chart =
      Plain({Note(0, 0, 1.0, "small"), Note(1, 1, 1.1, "small"), Note(2, 1, 1.2, "small")}, "normal", "musical-6");
  EXPECT_EQ(ChartAudit::Validate(chart),
            (Texts{"Kleine Tasten erst ab Schwer bei 1.000 s.", "Kleine Tasten erst ab Schwer bei 1.100 s.",
                   "Daumen 1 ist bei 1.100 s noch belegt (Note 1).", "Card spacing below 480 ms at 1.2",
                   "Kleine Tasten erst ab Schwer bei 1.200 s.", "Daumen 1 ist bei 1.200 s noch belegt (Note 2)."}));
}

}  // namespace
}  // namespace tiko

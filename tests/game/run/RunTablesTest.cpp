// The run director's rules as tables of cases: when a miss ends a run, the practice window a
// training start plays, the audio lead before the first note, the pause page's run status, the
// early and late counts, and the gold finale.

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "core/practice/ApproachPolicy.h"
#include "core/practice/PracticeWindow.h"
#include "core/session/RhythmSession.h"
#include "engine/ui/Text.h"
#include "game/run/RunTestApp.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// A chart of `taps` taps `spacing` seconds apart from 1 s on, lanes in turn.
ChartData Taps(int taps, double spacing = 0.25) {
  // Note n falls at 1 + spacing * n, so 80 taps at the default spacing end at 20.75 s. The
  // duration stays 60 whatever the count, so longer series must still fit into it.
  ChartData chart;
  chart.song_id = "ketra-lom";
  chart.difficulty = "easy";
  chart.duration = 60;
  // The notes are optional in the chart data and must exist before the loop can add to them.
  chart.notes.emplace();
  for (int n = 0; n < taps; ++n)
    chart.notes->push_back({.id = n, .lane = n % 4, .event_id = n, .time = 1 + spacing * n, .kind = "tap"});
  return chart;
}

// A session on that chart with its first `hits` notes struck on time.
std::unique_ptr<RhythmSession> Struck(const ChartData& chart, int hits) {
  auto session = std::make_unique<RhythmSession>(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  // Each tap uses the note's own lane and time, so its timing error is zero. The notes after the
  // first `hits` stay open until the caller advances the session past them, which turns them into
  // misses; `hits` must not exceed the chart's notes.
  for (int n = 0; n < hits; ++n) session->Tap(session->LaneAt(n), session->TimeAt(n));
  return session;
}

// A judgement holds note, lane, grade and error in seconds, negative when early. The 15 ms limit
// itself still counts as on time: -0.015 adds only a sample, -0.0151 also an early count.
TEST(RunTables, EarlyAndLateCountOnlyBeyondFifteenMilliseconds) {
  struct Case {
    const char* name;
    Judgement judgement;
    int early, late, samples;
  };
  const std::vector<Case> cases{
      {"on the early edge", {0, 0, Grade::Perfect, -0.015}, 0, 0, 1},
      {"just beyond it", {0, 0, Grade::Perfect, -0.0151}, 1, 0, 1},
      {"on the late edge", {0, 0, Grade::PerfectPlus, 0.015}, 0, 0, 1},
      {"just beyond it, late", {0, 0, Grade::Good, 0.0151}, 0, 1, 1},
      {"a started hold counts", {0, 0, Grade::Started, -0.04}, 1, 0, 1},
      {"a miss has no timing", {0, 0, Grade::Miss, 0}, 0, 0, 0},
      {"an empty lane has no note", {-1, 0, Grade::None, -0.05}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each case lets the counts start from zero.
    TikoGame game;
    game.TrackJudgement(c.judgement);
    EXPECT_EQ(game.earlyCount, c.early);
    EXPECT_EQ(game.lateCount, c.late);
    EXPECT_EQ(game.errorSamples, c.samples);
  }
  // A note's timing is measured once: its start, not again at its completion.
  TikoGame game;
  game.TrackJudgement({3, 1, Grade::Started, 0.03});
  // The same note 3 is judged again with the same error. Only the perfect count rises; measuring
  // it again would give two late counts and two samples.
  game.TrackJudgement({3, 1, Grade::Perfect, 0.03});
  EXPECT_EQ(game.lateCount, 1);
  EXPECT_EQ(game.errorSamples, 1);
  EXPECT_EQ(game.perfectCount, 1);
}

TEST(RunTables, PauseRunStatus) {
  ChartData chart = Taps(2, 1.0);
  struct Case {
    const char* name;
    bool practice, session;
    int hits;
    double missesUntil;  // the session advanced to this time: notes past it missed
    std::string pace;    // the HUD's pace line
    std::string status;
  };
  const std::vector<Case> cases{
      {"no session", false, false, 0, 0, "", ""},
      {"nothing judged yet", false, true, 0, 0, "GOLD IN REICHWEITE", ""},
      {"one miss", false, true, 0, 1.5, "", "  ·  1 Fehler"},
      {"one hit", false, true, 1, 0, "", "  ·  Fehlerfrei"},
      {"one hit with a pace line", false, true, 1, 0, "GOLD IN REICHWEITE", "  ·  Fehlerfrei  ·  GOLD IN REICHWEITE"},
      {"a hit and a miss", false, true, 1, 2.5, "+120 ZUM REKORD", "  ·  1 Fehler  ·  +120 ZUM REKORD"},
      {"practice shows no status", true, true, 0, 1.5, "GOLD IN REICHWEITE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TikoGame game;
    game.practice = c.practice;
    game.paceLine = c.pace;
    if (c.session) {
      game.session = Struck(chart, c.hits);
      if (c.missesUntil > 0) game.session->Advance(c.missesUntil);
    }
    EXPECT_EQ(game.PauseRunStatus(), c.status);
  }
}

// One game takes all the judgements in turn, so the expected values are totals over the whole
// table. The note index in a judgement picks the kind and time from the run's chart; index 9 has
// no note there and changes nothing.
TEST(RunTables, PlayStatisticsCountHitsAndMissesByKindButNotSmallNotes) {
  TikoGame game;
  game.runId = "run-1";
  game.runStart = 2;
  game.runChart = std::make_unique<ChartData>();
  game.runChart->notes.emplace();
  const std::vector<std::string> kinds{"tap", "small", "slide", "hold", "swipe"};
  for (int n = 0; n < static_cast<int>(kinds.size()); ++n)
    game.runChart->notes->push_back({.id = n, .lane = n % 4, .event_id = n, .time = 3.0 + n, .kind = kinds[n]});
  struct Case {
    const char* name;
    Judgement judgement;
  };
  const std::vector<Case> cases{
      {"a tap hit", {0, 0, Grade::PerfectPlus, 0}},     {"a small note hit: not counted", {1, 1, Grade::Good, 0}},
      {"a slide missed", {2, 2, Grade::Miss, 0}},       {"a hold started: not yet", {3, 3, Grade::Started, 0}},
      {"a swipe missed later", {4, 0, Grade::Miss, 0}}, {"outside the run's chart", {9, 0, Grade::Perfect, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game.CountPlayStat(c.judgement);
  }
  EXPECT_EQ(game.statsRun, "run-1");
  // Slot 0 belongs to the tap; in the misses, slot 2 is the slide and slot 4 the swipe.
  EXPECT_EQ(game.statHits, (std::array<std::int32_t, 5>{1, 0, 0, 0, 0}));
  EXPECT_EQ(game.statMisses, (std::array<std::int32_t, 5>{0, 0, 1, 0, 1}));
  EXPECT_DOUBLE_EQ(game.statsFirstMiss, 3) << "the slide at 5 s, 3 s into a run from 2 s";
  // This value is plain song time, the swipe's 3 + 4, whereas the first miss above is measured
  // from the run's start. The later swipe miss does not move that first miss.
  EXPECT_DOUBLE_EQ(game.statsLast, 7);
}

// One full start in the set-up loads the stems, and stopping it leaves the game idle. The tests
// then start with InstantStart and stop again before their next case, all on the same game and
// profile.
class RunStartTables : public test::RunDirectorTest {
 protected:
  void SetUp() override {
    Boot();
    StartRun();  // loads the stems: every start below is instant
    game->StopGameplay();
  }

  // An instant start; it plays in the same frame.
  void InstantStart(bool training, bool calibration) {
    game->RequestSelectedStart(training, calibration);
    // A failed ASSERT leaves only this helper, not the calling test, which would carry on with its
    // own checks.
    ASSERT_TRUE(game->playing) << game->errorMessage;
    ASSERT_TRUE(game->LastStartWasInstant());
    app->SetRenderFrameInterval(1000000);  // the run's frame report asked for every frame again
  }
};

// A miss ends the run only if it is neither training nor calibration, free runs are off and the
// profile holds at least one record; each later case breaks one of these conditions.
TEST_F(RunStartTables, StopOnMissOnlyForOrdinaryRunsOfAPlayerWithARecord) {
  struct Case {
    const char* name;
    bool training, calibration, freeRun, record, stops;
  };
  const std::vector<Case> cases{
      {"an ordinary run", false, false, false, true, true},
      {"first steps: no record yet", false, false, false, false, false},
      {"practice", true, false, false, true, false},
      {"calibration", true, true, false, true, false},
      {"free runs", false, false, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->profile->freeRun = c.freeRun;
    // The profile lives through all cases, so a record from the previous one would hide the "first
    // steps" case.
    game->profile->records.clear();
    // An empty record will do, since only its presence matters here.
    if (c.record) game->profile->records.push_back(TikoRecord{});
    InstantStart(c.training, c.calibration);
    EXPECT_EQ(game->session->StopOnMiss, c.stops);
    EXPECT_EQ(game->practice, c.training);
    EXPECT_EQ(game->calibrationRun, c.calibration);
    game->StopGameplay();
  }
}

// A negative start falls back to the song's practice start. An end counts only when it lies after
// the start; otherwise it becomes start + 30, so 10 to 4 plays 10 to 40.
TEST_F(RunStartTables, TrainingPlaysTheChosenWindowOrThirtySecondsFromItsStart) {
  double songStart = game->SelectedSong()->practiceStart;
  struct Case {
    const char* name;
    double from, until;
    double expectFrom, expectUntil;
  };
  const std::vector<Case> cases{
      {"nothing chosen: the song's practice start", -1, -1, songStart, songStart + 30},
      {"a chosen window", 10, 18, 10, 18},
      {"an end at the start", 10, 10, 10, 40},
      {"an end before the start", 10, 4, 10, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->practiceFrom = c.from;
    game->practiceUntil = c.until;
    InstantStart(true, false);
    // The expected window is cut from the whole chart, while the run keeps its own cut copy in
    // runChart. Audio bounds and note bounds are asked for separately: the run starts and ends by
    // the first, the sections must stay within the second.
    PracticeWindow window(*game->chart, c.expectFrom, c.expectUntil);
    EXPECT_DOUBLE_EQ(game->runStart, window.AudioStart());
    EXPECT_DOUBLE_EQ(game->endTime, window.AudioEnd());
    ASSERT_EQ(game->runChart->notes->size(), window.Notes().size());
    EXPECT_FALSE(window.Notes().empty());
    EXPECT_EQ(game->session->Count(), static_cast<int>(window.Notes().size()));
    for (const SongSection& s : *game->runChart->sections) {
      EXPECT_GE(s.start, window.NoteStart());
      EXPECT_LE(s.end, window.NoteEnd());
    }
    game->StopGameplay();
  }
}

TEST_F(RunStartTables, TheAudioLeadsTheFirstNoteByAtLeastTheCountIn) {
  struct Case {
    const char* name;
    bool training;
    double from;  // practice window start (training only)
    bool notes;
  };
  // A start at a million seconds leaves the run's chart without notes, so there is no first note
  // to measure the gap from and the fixed gap of 1 is used.
  const std::vector<Case> cases{
      {"the whole song", false, -1, true},
      {"a window past the last note: no notes, gap 1", true, 1e6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->practiceFrom = c.from;
    game->practiceUntil = -1;
    InstantStart(c.training, false);
    const std::vector<NoteData>& notes = *game->runChart->notes;
    ASSERT_EQ(!notes.empty(), c.notes);
    // Taking the front note as the earliest relies on the notes being in time order.
    double gap = notes.empty() ? 1 : notes.front().time - game->runStart;
    double lead = ApproachPolicy::StartLead(gap);
    // Only the fixed gap has a lead known in advance, 2.4 s; for the whole song it follows from
    // the chart and is just compared with the clock.
    if (!c.notes) {
      EXPECT_DOUBLE_EQ(lead, 2.4);
    }
    // The clock starts `lead` seconds before the run's first heard sample.
    EXPECT_NEAR(game->runStart - game->audioClock->AudioNow(), lead, 0.02);
    game->StopGameplay();
  }
}

TEST_F(RunStartTables, AMissInPracticeIsCountedAndThePlayGoesOn) {
  game->profile->records.push_back(TikoRecord{});  // an ordinary run would stop at this miss
  InstantStart(true, false);
  // No touch is scripted, so the first note to pass unplayed is the miss.
  ASSERT_TRUE(RunUntil([&] { return game->session->Misses() > 0; }, 120 * 40));
  EXPECT_FALSE(game->session->KnockedOut());
  EXPECT_TRUE(game->playing);
  EXPECT_FALSE(game->paused);
  // Which slot the miss falls into depends on the chart's first missed note, so the slots are
  // summed.
  EXPECT_EQ(game->statMisses[0] + game->statMisses[1] + game->statMisses[2] + game->statMisses[3] + game->statMisses[4],
            game->session->Misses());
}

// The finale opens at endTime - 15: with an end at 40, a tick at 24.9 is too early and one at 25
// enters. In the 29.9 s case the tick at 20 would lie within the last 15 s, so only the song's
// length keeps it out. A low combo or a used revive still enters but cannot win.
TEST_F(RunStartTables, TheGoldFinaleNeedsAFullMultiplierThroughTheLastFifteenSeconds) {
  ChartData chart = Taps(80);
  struct Case {
    const char* name;
    double endTime, now;
    int hits, revives;
    bool entered;
    std::string notice;
    bool won;
  };
  const std::vector<Case> cases{
      {"a song under 30 s has none", 29.9, 20, 70, 0, false, "", false},
      {"before the last 15 s", 40, 24.9, 70, 0, false, "", false},
      {"full multiplier and combo 70", 40, 25, 70, 0, true, "GOLD-FINALE · HALTE DEN FLOW · +5 V", true},
      {"combo 24", 40, 30, 24, 0, true, "GOLD-FINALE · DEIN LETZTER REFRAIN", false},
      {"a revive before the finale", 40, 30, 70, 1, true, "GOLD-FINALE · HALTE DEN FLOW · +5 V", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one game, so the finale state of the previous case must go before the next
    // tick.
    game->ResetCompetitionTrace();
    game->ResetHudNotices();
    // Cases without a notice expect empty text, which a notice left standing would spoil.
    game->feedbackText->SetText("");
    game->session = Struck(chart, c.hits);
    game->endTime = c.endTime;
    game->revivesUsed = c.revives;
    game->TickGoldFinale(c.now);
    EXPECT_EQ(game->stage->GoldFinale, c.entered);
    EXPECT_EQ(game->finaleEntered, c.entered);
    EXPECT_EQ(game->feedbackText->GetText(), c.notice);
    EXPECT_EQ(game->GoldFinaleWon(), c.won);
  }
  // A miss inside the finale breaks it.
  game->ResetCompetitionTrace();
  // The last case left one revive used, which alone would prevent a win; its end time of 40 is
  // kept, so 30 lies inside the finale.
  game->revivesUsed = 0;
  game->session = Struck(chart, 70);
  game->TickGoldFinale(30);
  ASSERT_TRUE(game->GoldFinaleWon());
  // This passes the ten unstruck notes, 70 to 79 at 18.5 to 20.75 s, and so turns them into
  // misses. The tick at 30.5 follows while the finale is still running.
  game->session->Advance(30);
  game->TickGoldFinale(30.5);
  EXPECT_FALSE(game->GoldFinaleWon());
  // The hand-made session was put in without a started run, so it is taken out before the fixture
  // ends.
  game->session.reset();
}

}  // namespace
}  // namespace tiko

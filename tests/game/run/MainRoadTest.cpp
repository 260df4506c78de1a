// The main road of a run on the real headless game: boot in a fresh folder, select "ketra-lom"
// (easy, arcade), start, count in, play the whole chart flawlessly with scripted touches at the
// lanes' strike points, complete and finish into a TikoRun that the profile stores.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/Files.h"
#include "base/Json.h"
#include "core/session/RhythmSession.h"
#include "engine/input/Input.h"
#include "engine/scene/Object.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/input/TikoInput.h"
#include "game/platform/desktop/DesktopShare.h"
#include "game/run/RunFixture.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Drives whole runs through the game's own pages and clock, then reads the outcome from the game
// object: cues, session score, stored record, page name and error text. A test boots, starts a
// run, scripts touches against real time and steps frames until a condition holds; the failure
// tests break one input, wait for the start to give up, repair it and start again. Frames are what
// move the game on, so checks made directly after a request see its immediate effect. The last
// test needs no boot and covers the level and key rules alone.
class MainRoadTest : public test::RunFixture {
 protected:
  DesktopShare& Share() { return *DesktopBridges::Current()->share; }
  std::string ShareCaption() { return Find("Ergebnis teilen")->GetComponentInChildren<engine::Text>(true)->GetText(); }

  // The result goes on to a picture: warmed while the song loaded, shown as the stand-in's PNG,
  // handed over once, and the back key closes the preview before the result page.
  void ShareTheResult() {
    const auto& calls = Share().calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "warm"), calls.end()) << "the card is warmed at the start";
    Share().AwaitPainted();
    // Painting and the page's caption are separate steps: after the picture is ready, frames still
    // have to run before the button offers it.
    ASSERT_TRUE(RunUntil([&] { return ShareCaption() == "Bild teilen"; }, 60));
    Tap(*Find("Ergebnis teilen"));
    Frame(3);
    ASSERT_NE(game->concertPosterOverlay, nullptr);
    ASSERT_NE(FindBelow(game->concertPosterOverlay->Owner(), "Exactly the exported PNG"), nullptr);
    Tap(*FindBelow(game->concertPosterOverlay->Owner(), "Confirm poster share"));
    Frame();
    // The size is asserted before the first entry is read, and it also proves that one
    // confirmation hands over one picture.
    ASSERT_EQ(Share().sent.size(), 1u);
    EXPECT_TRUE(FileExists(Share().sent[0]));
    PressEscape();
    Frame(2);
    EXPECT_EQ(game->concertPosterOverlay, nullptr);
    // The back key must take away the preview alone; leaving the result page too would fail here.
    EXPECT_EQ(game->shellPage, "result");
  }
};

TEST_F(MainRoadTest, AFlawlessPlayCountsInCompletesAndBecomesARunRecord) {
  Boot();
  StartRun();
  EXPECT_FALSE(game->LastStartWasInstant());
  EXPECT_EQ(game->runChart->notes->size(), game->chart->notes->size());
  EXPECT_GT(game->endTime, 30);
  ScriptFlawless();
  // A touch just before input opens is dropped.
  double start = game->entranceStarted;
  engine::Vector2 lane0 = game->stage->StrikeScreenPoint(0);
  // The finger is down from 2.3 s to 2.32 s, shortly before the last cue at 2.4 s. It hits a real
  // strike point, so only its timing can make it be ignored.
  app->Script().Tap(7, lane0.x, lane0.y, start + 2.3, 0.02);
  std::vector<std::pair<std::string, double>> cues;
  while (game->entranceStarted > 0) {
    // The cue is copied before the frame so that a change can be noticed after it; a cue that
    // turns empty is a gap and is not recorded.
    std::string cue = game->startCue;
    Frame();
    if (game->startCue != cue && !game->startCue.empty())
      cues.emplace_back(game->startCue, engine::Time::RealTime() - start);
  }
  ASSERT_EQ(cues.size(), 4u);
  const std::vector<std::pair<std::string, double>> expected{{"3", 0.3}, {"2", 1.0}, {"1", 1.7}, {"LOS!", 2.4}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cues[i].first, expected[i].first);
    // A cue is seen at the end of the frame that shows it, so it may be up to one 120th of a
    // second late; the tiny addition absorbs rounding.
    EXPECT_NEAR(cues[i].second, expected[i].second, 1.0 / 120 + 1e-9);
  }
  EXPECT_EQ(game->session->Hits() + game->session->Misses(), 0) << "the early touch judged nothing";
  ASSERT_TRUE(RunUntil([&] { return game->completionUntil > 0; }, 120 * 120));
  EXPECT_EQ(game->session->Score(), game->session->MaxPossibleScore());
  EXPECT_EQ(game->momentTitle->GetText(), "DIAMANT");
  EXPECT_EQ(game->momentDetail->GetText(), "VOLLER DURCHLAUF · 0 FEHLER");
  float began = game->completionStarted;
  // The closing moment lasts 2.6 s from its own start, and the record is read only after PlayToEnd
  // has run through it.
  EXPECT_NEAR(game->completionUntil - began, 2.6f, 1e-5);
  PlayToEnd();
  const TikoRun& run = game->lastRun.value();
  EXPECT_EQ(run.perfect + run.good, 0) << "only PerfectPlus";
  EXPECT_EQ(run.perfectPlus, game->plusCount);
  EXPECT_EQ(run.score, run.maxScore);
  // An rfind from position 0 that returns 0 is a prefix test. The chart revision in the middle of
  // the key is left open, so a new chart doesn't break the test.
  EXPECT_EQ(run.key.rfind("ketra-lom:easy:", 0), 0u);
  // The suffix is eight characters long, which is the 8 subtracted from the key's size.
  EXPECT_EQ(run.key.substr(run.key.size() - 8), ":score-5");
  EXPECT_DOUBLE_EQ(run.accuracy, 100);
  EXPECT_EQ(run.misses, 0);
  EXPECT_EQ(run.early + run.late, 0);
  EXPECT_LT(std::fabs(run.meanError), 1e-9);
  EXPECT_EQ(run.id.size(), 32u);
  // Comparing the whole list also catches a second report for the same play.
  EXPECT_EQ(game->sentPlayStatReasons, std::vector<std::string>{"complete"});
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_EQ(game->shellPage, "result");
  ASSERT_NE(game->profile->ExactBest(run.key), nullptr);
  EXPECT_EQ(game->profile->ExactBest(run.key)->score, run.score);
  // Comes last because it starts from the result page's share button.
  ShareTheResult();
}

// The same play at every step gives the same judgements and the same record, bar id and date.
TEST_F(MainRoadTest, EveryStepAndEveryFolderPlaysTheSameRun) {
  std::string reference;
  // The first step appears twice: its first play sets the reference, the second shows that a plain
  // repeat matches before the step size varies.
  for (const char* step : {"1/120", "1/120", "1/30", "1/60", "1/240"}) {
    SCOPED_TRACE(step);
    Boot(step);
    StartRun();
    ScriptFlawless();
    PlayToEnd();
    std::string json = RunJson();
    EXPECT_LT(std::fabs(game->lastRun->meanError), 1e-9);
    // Only the first play finds the reference empty, so it is compared with itself and the later
    // ones with it.
    if (reference.empty()) reference = json;
    EXPECT_EQ(json, reference);
    EndInFreshFolder();  // a fresh data folder for the next play
  }
}

TEST_F(MainRoadTest, PauseShowsThePageAndWeiterCountsDownBackIntoAFlawlessPlay) {
  Boot();
  StartRun();
  ScriptFlawless();
  // Waits until the song is past 8 s, so the pause falls into the middle of play and not into the
  // count-in.
  ASSERT_TRUE(RunUntil([&] { return game->audioClock->AudioNow() > 8; }, 120 * 20));
  PressEscape();
  ASSERT_TRUE(game->paused);
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_EQ(game->lastPauseReason, "Kurze Pause.");
  app->SetRenderFrameInterval(1);
  Frame(30);
  Screenshot("run-pause.png");
  // The short interval is needed only around the screenshot; the huge one keeps the rest of the
  // test from spending time on drawing.
  app->SetRenderFrameInterval(1000000);
  // The script of the paused stretch would land in the pause: play on from the resume instead.
  double frozen = game->audioClock->AudioNow();
  EXPECT_EQ(ResumeWithWeiter(), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_NEAR(game->audioClock->AudioNow(), frozen, 0.05);
}

TEST_F(MainRoadTest, AnInstantRestartSkipsLoadingAndDrawsAtOnce) {
  Boot();
  StartRun();
  app->SetRenderFrameInterval(1);
  Frame(40);
  Screenshot("run-stage.png");
  PressEscape();
  game->StopGameplay();
  game->MainMenu();
  // The first run has already loaded this song, which is what lets the second request start
  // without a loading phase. No frame is stepped before the checks.
  game->RequestSelectedStart(false, false);
  EXPECT_TRUE(game->playing) << "an instant start plays in the same frame";
  EXPECT_TRUE(game->LastStartWasInstant());
}

TEST_F(MainRoadTest, TheLoadingPageShowsWhileTheStemsLoad) {
  Boot();
  game->Collection();  // not home: the loading page shows
  Frame(70);           // the boot screen has left
  app->SetRenderFrameInterval(1);
  game->RequestSelectedStart(false, false);
  // Checked before any frame runs: the request itself must switch to preparing and to the loading
  // page.
  EXPECT_TRUE(game->preparing);
  EXPECT_EQ(game->shellPage, "loading");
  Frame();
  Screenshot("run-loading.png");
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600));
}

TEST_F(MainRoadTest, AThrowingStartShowsItsFailureAndTheNextStartPlays) {
  Boot();
  game->audioClock->FailStartWith = "kaputt";
  game->RequestSelectedStart(false, false);
  // Preparing ends on success as well as on failure, so the following checks tell which of the two
  // it was.
  ASSERT_TRUE(RunUntil([&] { return !game->preparing; }, 600));
  EXPECT_FALSE(game->playing);
  EXPECT_EQ(game->errorMessage, "Der Song konnte nicht geladen werden.");
  // The forced failure stays set until cleared, and the final start would run into it again.
  game->audioClock->FailStartWith.clear();
  StartRun();
}

TEST_F(MainRoadTest, AForeignChartRefusesTheStartAndTheNextStartPlays) {
  Boot();
  std::size_t index = static_cast<std::size_t>(game->songIndex);
  // A copy, not a reference, because the catalogue entry is overwritten next and has to be put
  // back whole.
  Song original = game->catalog.songs[index];
  // All three slots get the chart of slot 1, so the slot of the selected difficulty holds a chart
  // made for another one.
  game->catalog.songs[index].charts = {original.charts[1], original.charts[1], original.charts[1]};
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(RunUntil([&] { return !game->preparing; }, 600));
  EXPECT_FALSE(game->playing);
  EXPECT_EQ(game->errorMessage, "Dieses Notenblatt benötigt ein Song-Update.");
  game->catalog.songs[index] = original;
  StartRun();
}

TEST(RunKeys, KeysLevelsAndTheOvershoot) {
  Song extreme;
  // Level 3 is granted when the three revisions agree; without a song it falls back to 2, while
  // level 1 passes unchanged.
  extreme.extremeChartRevision = extreme.fullExtremeChartRevision = extreme.packageRevision = "r7";
  EXPECT_EQ(TikoGame::LevelFor(nullptr, 3), 2);
  EXPECT_EQ(TikoGame::LevelFor(&extreme, 3), 3);
  EXPECT_EQ(TikoGame::LevelFor(nullptr, 1), 1);
  Song plain;
  plain.id = "ketra-lom";
  plain.recordingId = "abc";
  EXPECT_EQ(TikoGame::AudioKey(plain), "ketra-lom:abc");
  // The recording id serves only while there is no package revision; once set, the revision takes
  // its place in the key.
  plain.packageRevision = "p2";
  EXPECT_EQ(TikoGame::AudioKey(plain), "ketra-lom:p2");
  TikoGame game;
  game.chart = std::make_unique<ChartData>();
  game.chart->song_id = "ketra-lom";
  game.chart->difficulty = "hard";
  game.chart->chart_revision = "r7";
  EXPECT_EQ(game.CompletedRecordKey(), "ketra-lom:hard:r7:score-5");
  // Encore adds its own part before the score suffix, so an encore never shares a record with the
  // normal play of the same chart.
  game.encoreActive = true;
  EXPECT_EQ(game.CompletedRecordKey(), "ketra-lom:hard:r7:encore:score-5");
}

}  // namespace
}  // namespace tiko

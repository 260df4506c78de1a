// A finished run on the booted game: crediting under its record key, the result page with its
// reveal, and the failed-credit road through "result-save".

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/Files.h"
#include "base/Log.h"
#include "engine/app/App.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/BuiltInRun.h"
#include "game/GameTestApp.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoTurntablePreview.h"
#include "game/results/PageTest.h"
#include "game/results/TikoRewardMotion.h"
#include "game/run/FlawlessPlayer.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Hands finished runs to the game's result saving and checks what ends up in the profile, in
// lastRun and on the page. Finish stands in for the end of a song: it stores the run, notes the
// state before crediting and starts the save. FailSaves makes that save throw, which leads to the
// save page, where the tests retry or discard. One test plays a whole song instead, to show that
// real play reaches the same page. The last tests cover the guards around saving and the keys
// under which records are stored.
class ResultRoad : public test::PageTest {
 protected:
  // Hides the Boot of PageTest, so tests of this class start the game without extra arguments.
  void Boot() {
    Start();
    Frame(3);
  }
  // The flawless easy run of the first starter song, as the finish fills it.
  TikoRun FlawlessRun() {
    TikoRun run;
    run.id = "0123456789abcdef0123456789abcdef";
    run.song = "ketra-lom";
    run.title = "Ketra Lom";
    run.difficulty = 0;
    run.key = game->ScoreKey("ketra-lom", 0);
    run.score = 123456;
    run.maxScore = 123456;
    run.combo = 180;
    run.accuracy = 100;
    run.perfectPlus = 150;
    run.perfect = 30;
    run.artistWon = true;
    return run;
  }
  // StartResultSave receives the medal and the unlock states as they are before the credit. They
  // are read here, while the profile is still untouched; read after the save they would already
  // include what this run opened, and nothing would count as new. previousXp is taken early for
  // the same reason.
  void Finish(const TikoRun& run) {
    game->lastRun = run;
    game->previousXp = game->profile->xp;
    game->saveHadExtreme = false;
    game->StartResultSave(false, game->profile->SongMedal(run.song, run.difficulty),
                          game->profile->CanPlayFull(run.song), game->profile->CanPlay(run.song, 1),
                          game->profile->CanPlay(run.song, 2), game->profile->SongOpen("nakvedo"));
    Frame(2);
  }
  // Reads the saved file in binary mode, so that two calls can be compared byte for byte.
  std::string ProfileBytes() {
    std::ifstream in(game->profile->PathName(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The exception comes at the NextWritten step of the save. The observer stays in place until
  // ObserveSaves is called with an empty one, so retries before that fail as well.
  void FailSaves() {
    game->profile->ObserveSaves([](AtomicWriteStep step) {
      if (step == AtomicWriteStep::NextWritten) throw std::runtime_error("Datenträger voll");
    });
  }
};

TEST_F(ResultRoad, FlawlessEasyRunIsCreditedAndShownWithItsDiamond) {
  Boot();
  TikoRun run = FlawlessRun();
  Finish(run);
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_EQ(game->shellPage, "result");
  ASSERT_TRUE(game->lastRun.has_value());
  // The run went in without a medal and comes back with 4: the credit fills lastRun, while the
  // local copy stays as it was.
  EXPECT_EQ(game->lastRun->medal, 4);
  EXPECT_TRUE(game->lastRun->artistWon);
  EXPECT_EQ(run.key, "ketra-lom:easy:r1:score-5");
  const TikoRecord* record = game->profile->ExactBest(run.key);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->score, 123456);
  EXPECT_TRUE(game->openedNormal);
  EXPECT_TRUE(AnyText("Dein Ergebnis"));
  EXPECT_EQ(TextOn("Result achievement"), "OSTRABEL geschlagen");
  EXPECT_EQ(TextOn("Result artist leaderboard"), "Diamant  ·  Rangliste  ›");
  EXPECT_EQ(TextOn("Personal result focus"), "Freigeschaltet: Voller Song · Normal");
  EXPECT_NE(Find("Medal Diamant"), nullptr);
  // The reveal runs on real time; let it land, then look at the page.
  ASSERT_NE(game->rewardMotion, nullptr);
  // The cap of 400 frames keeps a reveal that does not finish from hanging the test; the check
  // below then reports it.
  for (int i = 0; i < 400 && !game->rewardMotion->Complete(); ++i) Frame();
  EXPECT_TRUE(game->rewardMotion->Complete());
  EXPECT_EQ(TextOn("Result accuracy"), "100,0 %");
  EXPECT_EQ(game->celebration->LastCue, "medal");
  Frame(2);
  Screenshot("result-diamond-portrait.png");
  // A rebuilt page is final at once and silent.
  game->celebration->LastCue.clear();
  game->ResultScreen();
  Frame(2);
  EXPECT_TRUE(game->rewardMotion->Complete());
  EXPECT_EQ(game->celebration->LastCue, "");
  EXPECT_EQ(TextOn("Result accuracy"), "100,0 %");
}

TEST_F(ResultRoad, TheSleeveTurnsTheActiveRoomWithTheSongsCover) {
  Boot();
  Finish(FlawlessRun());
  auto* sleeve = Find("Result sleeve")->GetComponent<TikoTurntablePreview>();
  ASSERT_NE(sleeve, nullptr);
  EXPECT_EQ(sleeve->Requested(), game->profile->ActiveRoom());
  EXPECT_TRUE(sleeve->Spinning());
  EXPECT_NE(sleeve->Cover(), nullptr);
  Frame(2);
  // The count is taken after two warm-up frames and compared as a difference, so frames drawn
  // while the page was built do not matter. Sixty game frames give about 15 turntable frames, one
  // for every four; the tolerance of 1 covers where in that rhythm the count begins.
  int frames = sleeve->Frames();
  Frame(60);
  EXPECT_NEAR(sleeve->Frames() - frames, 15, 1) << "half a second at 30 a second";
  ASSERT_NE(sleeve->Target(), nullptr);
  EXPECT_EQ(sleeve->Target()->Width(), 1280);
  EXPECT_EQ(sleeve->Target()->Height(), 800);
  // The image on the page must show the very target the preview draws into, not a copy of it.
  EXPECT_EQ(sleeve->Owner().GetComponent<engine::RawImage>()->GetTexture(), sleeve->Target());
  game->rewardMotion->Skip();
  Frame(90);  // the boot screen fades on real time
  Screenshot("result-sleeve.png");
}

// The whole road: the flawless easy play of the first starter song ends on its credited page.
TEST_F(ResultRoad, APlayedFlawlessRunEndsOnItsCreditedDiamondPage) {
  Boot();
  ASSERT_TRUE(test::StartBuiltInRun(*app, *game, "ketra-lom", 0)) << game->errorMessage;
  test::FlawlessPlayer{*app, *game}.Notes();
  // The loop ends with the song or after 24,000 frames. A run that gets stuck therefore fails at
  // the next check instead of running forever.
  for (int i = 0; i < 200 * 120 && game->playing; ++i) Frame();
  ASSERT_FALSE(game->playing);
  Frame(2);
  ASSERT_TRUE(game->lastRun.has_value());
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_EQ(game->shellPage, "result");
  EXPECT_EQ(game->lastRun->medal, 4);
  EXPECT_TRUE(game->lastRun->artistWon);
  EXPECT_NE(game->profile->ExactBest(game->lastRun->key), nullptr) << "the record is under its key";
  // The key stored with the run must equal the one computed now, otherwise a later lookup would
  // miss the record just written.
  EXPECT_EQ(game->lastRun->key, game->ScoreKey("ketra-lom", 0));
  EXPECT_TRUE(AnyText("Dein Ergebnis"));
  EXPECT_EQ(TextOn("Result achievement"), "OSTRABEL geschlagen");
  EXPECT_EQ(TextOn("Result artist leaderboard"), "Diamant  ·  Rangliste  ›");
  EXPECT_EQ(TextOn("Personal result focus"), "Freigeschaltet: Voller Song · Normal");
}

TEST_F(ResultRoad, WideScreenPutsPerformanceAndReceiptInTheRightColumn) {
  Boot();
  Finish(FlawlessRun());
  app->SetWindowSize(480, 270);
  Frame(4);
  auto* performance = engine::RectTransform::Of(*Find("Result performance"));
  // The right column starts at 0.485 and the left one ends at 0.455, which leaves a gap of 0.03 of
  // the width between them.
  EXPECT_FLOAT_EQ(performance->AnchorMin().x, 0.485f);
  EXPECT_FLOAT_EQ(engine::RectTransform::Of(*Find("Result record scene"))->AnchorMax().x, 0.455f);
  game->rewardMotion->Skip();
  Frame(90);  // the boot screen fades on real time
  Screenshot("result-diamond-wide.png");
}

TEST_F(ResultRoad, FailedCreditHoldsThePlayerUntilARetryCreditsOnce) {
  Boot();
  // A first good save puts a file on disk, so the comparison after the failed credit has real
  // content to compare with.
  game->profile->Save();
  std::string before = ProfileBytes();
  FailSaves();
  std::vector<std::string> warnings;
  // The sink writes into a local vector by reference. It is replaced by the previous one right
  // after Finish, before the checks, so no log line can reach the vector once the test has ended.
  LogSink previous = SetLogSink([&](LogLevel, std::string_view text) { warnings.emplace_back(text); });
  TikoRun run = FlawlessRun();
  Finish(run);
  SetLogSink(previous);
  EXPECT_TRUE(game->resultSavePending);
  EXPECT_EQ(game->shellPage, "result-save");
  EXPECT_EQ(ProfileBytes(), before);
  // Medal and XP are back at the values the run came in with. A failed credit must not leave
  // rewards on lastRun that the profile does not hold.
  EXPECT_EQ(game->lastRun->medal, run.medal);
  EXPECT_EQ(game->lastRun->xp, run.xp);
  EXPECT_EQ(game->errorMessage, "Dein Ergebnis konnte noch nicht gespeichert werden.");
  auto warning = std::find_if(warnings.begin(), warnings.end(), [](const std::string& line) {
    return line.starts_with("Dein Ergebnis konnte noch nicht gespeichert werden. ");
  });
  ASSERT_NE(warning, warnings.end());
  // The log line ends in the general word "Exception"; the thrown text "Datenträger voll" does not
  // appear in it.
  EXPECT_EQ(*warning, "Dein Ergebnis konnte noch nicht gespeichert werden. Exception");
  EXPECT_TRUE(AnyText("Ergebnis sichern"));
  EXPECT_TRUE(AnyText("Noch nicht gespeichert"));
  EXPECT_TRUE(AnyText("123.456 Punkte"));
  // The boot screen fades on real time: wait it out before the picture.
  Frame(90);
  Screenshot("result-save.png");
  // Every way out leads back to the save page.
  for (auto leave : {+[](TikoGame& g) { g.MainMenu(); }, +[](TikoGame& g) { g.ResultScreen(); },
                     +[](TikoGame& g) { g.BackFromShell(); }}) {
    // Collection is opened first, so that each way out starts from another page and has to lead to
    // the save page by itself.
    game->Collection();
    leave(*game);
    EXPECT_EQ(game->shellPage, "result-save");
  }
  // From here on saves succeed, so the tap on retry goes through with the run still held in
  // lastRun.
  game->profile->ObserveSaves({});
  Frame(3);
  Tap(*Find("Retry result save"));
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_EQ(game->shellPage, "result");
  EXPECT_EQ(game->profile->runs.size(), 1u);
  // Nothing is pending any more, so a second call must not add the run again.
  game->SaveCompletedResult();
  EXPECT_EQ(game->profile->runs.size(), 1u);
}

TEST_F(ResultRoad, DiscardTakesTwoTapsAndCreditsNothing) {
  Boot();
  FailSaves();
  Finish(FlawlessRun());
  ASSERT_EQ(game->shellPage, "result-save");
  // Saving would work again from here. The empty profile at the end therefore comes from the
  // discard and not from another failed save.
  game->profile->ObserveSaves({});
  Tap(*Find("Discard unsaved result"));
  // The first tap just changes the page to the question; the run stays pending until the same
  // button is tapped again.
  EXPECT_TRUE(game->resultSavePending);
  EXPECT_TRUE(AnyText("Ergebnis verwerfen?"));
  EXPECT_TRUE(AnyText("Noch keine Gutschrift"));
  Tap(*Find("Discard unsaved result"));
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_FALSE(game->lastRun.has_value());
  EXPECT_EQ(game->shellPage, "home");
  EXPECT_TRUE(game->profile->runs.empty());
  // A remembered way back to the result finds no run and goes home.
  game->ResultScreen();
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(ResultRoad, GuardsKeepASecondSaveAndAGigFromUnlocking) {
  Boot();
  game->SaveCompletedResult();  // nothing pending
  EXPECT_TRUE(game->profile->runs.empty());
  game->lastRun = FlawlessRun();
  game->resultSavePending = true;
  // With a run pending and savingResult set, the game is in the middle of a save. A call arriving
  // then has to return without crediting, or the run would be counted twice.
  game->savingResult = true;
  game->SaveCompletedResult();
  EXPECT_TRUE(game->profile->runs.empty());
  // The flag is cleared by hand because no real save is running that would reset it, and Finish
  // below needs to get through.
  game->savingResult = false;
  // A run of a chapter-0 song still counts for chapter 1's rewards.
  TikoRun run = FlawlessRun();
  // The catalog is changed before Finish, since the song's chapter is looked up when the run is
  // credited. The save must go through and report no newly claimed stage.
  game->catalog.songs[0].chapter = 0;
  Finish(run);
  EXPECT_FALSE(game->resultSavePending);
  EXPECT_EQ(game->newlyClaimedChapterStage, 0);
}

TEST_F(ResultRoad, RecordKeysFollowModeLevelAndReadiness) {
  Boot();
  game->profile->arcadeMode = true;
  // Level 3 is keyed as "hard". The key joins song, level, chart revision and score version, while
  // the cache entry is named by song, level and mode.
  EXPECT_EQ(game->ScoreKey("ketra-lom", 3), "ketra-lom:hard:r1:score-5");
  EXPECT_EQ(game->scoreKeys.count("ketra-lom:hard:arcade"), 1u);
  game->profile->arcadeMode = false;
  // In full-song mode the revision part becomes "full-1". Records of the two modes therefore stay
  // apart, and so do their cache entries: asking for one does not fill the other.
  EXPECT_EQ(game->ScoreKey("ketra-lom", 0), "ketra-lom:easy:full-1:score-5");
  EXPECT_EQ(game->scoreKeys.count("ketra-lom:easy:full"), 1u);
  EXPECT_EQ(game->scoreKeys.count("ketra-lom:easy:arcade"), 0u);
  // Back to arcade before the songs are changed, because the keys expected below have the plain
  // revision and not the full-song form.
  game->profile->arcadeMode = true;
  // A packaged song that is not installed and has no built-in recording to fall back on: the
  // catalog's revision, no chart read.
  Song& packaged = game->catalog.songs[1];
  packaged.packageRevision = "p7";
  packaged.recordingId = "p7-recording";
  packaged.charts[0] = "Tiko/Charts/does-not-exist";
  (*packaged.chartRevisions)[0] = "r9";
  EXPECT_EQ(game->ScoreKey(packaged.id, 0), packaged.id + ":easy:r9:score-5");
  // A song that is simply not installed is no read error, so it must not be listed among the
  // unreadable charts.
  EXPECT_TRUE(game->unreadableKeyCharts.empty());
  // An unreadable built-in chart: the catalog's revision, told once, never cached.
  Song& broken = game->catalog.songs[2];
  broken.charts[1] = "Tiko/Charts/does-not-exist";
  (*broken.chartRevisions)[1] = "r5";
  EXPECT_EQ(game->ScoreKey(broken.id, 1), broken.id + ":normal:r5:score-5");
  // Leaving the fallback out of the cache means the next request tries the chart again, so a chart
  // that becomes readable later gets its real key.
  EXPECT_EQ(game->scoreKeys.count(broken.id + ":normal:arcade"), 0u);
  EXPECT_EQ(game->unreadableKeyCharts.size(), 1u);
  game->ClearScoreKeys();
  EXPECT_TRUE(game->scoreKeys.empty());
}

}  // namespace
}  // namespace tiko

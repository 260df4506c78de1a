// Play statistics: the record's text as golden examples, one record per run with consent only,
// a failed post logged, and the consent sheet asked once.

#include <fstream>
#include <sstream>

#include "core/online/PlayStats.h"
#include "core/session/RhythmSession.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/online/ArenaFixture.h"
#include "game/stage/TikoStage.h"

namespace tiko {
namespace {

// Checks the statistics text that PlayStats builds from a plain run description, and then how a
// record leaves the real game. Quit supplies the base run whose single fields the text cases
// change. On the game side, SendPlayStats depends on the profile's consent, the counted notes and
// the run id kept in statsSent. A consent of 0 means not yet answered, 1 agreed and 2 refused, and
// the sheet moves it away from 0.
PlayStatsRun Quit() {
  PlayStatsRun run;
  run.app = "1.3.0";
  run.song = "ketra-lom";
  run.mode = "full";
  run.level = "normal";
  run.end = "quit";
  run.kinds = {"tap", "hold", "swipe", "hold_swipe", "slide"};
  run.hits = {10, 2, 0, 0, 0};
  run.misses = {1, 0, 0, 0, 3};
  run.runStart = 10;
  run.endTime = 110;
  run.audioNow = 44.7;
  run.lastJudged = 44.7;
  run.firstMiss = 7.125;
  run.plus = 4;
  run.perfect = 5;
  run.good = 3;
  run.sessionMisses = 4;
  run.early = 2;
  run.late = 1;
  run.errorSamples = 12;
  run.sumError = -0.06;
  run.approachSeconds = 1.45f;
  run.offset = 0.001f;
  return run;
}

TEST(PlayStatsRecord, GoldenRecords) {
  // Progress is (44.7 - 10) / (110 - 10) = 0.347, and the 34.7 seconds are rounded to 35. The mean
  // error is -0.06 / 12 = -0.005 s, written as -5 ms. Kinds with neither hits nor misses, here
  // swipe and hold_swipe, are left out of "notes".
  EXPECT_EQ(PlayStats::Json(Quit()),
            R"({"v":1,"app":"1.3.0","song":"ketra-lom","mode":"full","level":"normal","end":"quit","progress":0.347,)"
            R"("seconds":35,"notes":{"tap":[10,1],"hold":[2,0],"slide":[0,3]},"grades":[4,5,3,4],"early":2,"late":1,)"
            R"("meanErrorMs":-5,"revives":0,"firstMissSecond":7.12,"settings":{"approach":"fast","reduced":false,)"
            R"("calibrated":true,"freeRun":false,"tempo":100}})");
  struct Case {
    const char* name;
    std::function<void(PlayStatsRun&)> change;
    std::string part;
  };
  // A completed run counts as 1 wherever the audio stands. A last note at 60 gives (60 - 10) / 100
  // = 0.5, ahead of the audio's 0.347. The tempo is raised to at least 50, revives are cut at 20,
  // and zero samples give a mean of 0 instead of a division by zero.
  const std::vector<Case> cases = {
      {"a completed run reports 1", [](PlayStatsRun& r) { r.end = "complete"; }, R"("progress":1,"seconds":100,)"},
      {"the later of audio and last note", [](PlayStatsRun& r) { r.lastJudged = 60; }, R"("progress":0.5,)"},
      {"no miss", [](PlayStatsRun& r) { r.firstMiss = -1; }, R"("firstMissSecond":-1,)"},
      {"practice at 0.75", [](PlayStatsRun& r) { r.practice = true, r.practiceTempo = 0.75f; }, R"("tempo":75})"},
      {"practice at 0.4", [](PlayStatsRun& r) { r.practice = true, r.practiceTempo = 0.4f; }, R"("tempo":50})"},
      {"calm approach", [](PlayStatsRun& r) { r.approachSeconds = 2.15f; }, R"("approach":"calm")"},
      {"no samples", [](PlayStatsRun& r) { r.errorSamples = 0; }, R"("meanErrorMs":0,)"},
      {"revives clamped", [](PlayStatsRun& r) { r.revives = 25; }, R"("revives":20,)"},
  };
  for (const auto& c : cases) {
    PlayStatsRun run = Quit();
    c.change(run);
    EXPECT_NE(PlayStats::Json(run).find(c.part), std::string::npos) << c.name << ": " << PlayStats::Json(run);
  }
  PlayStatsRun quoted = Quit();
  // Quotes and a backslash have to be escaped, or the record would not parse back to the same
  // name.
  quoted.app = "1.3 \"beta\"\\";
  EXPECT_EQ(JsonParse(PlayStats::Json(quoted))["app"], quoted.app);
}

class PlayStatisticsTest : public test::ArenaFixture {
 protected:
  // A judged run without playing it: the counters and the session as the run director leaves them.
  void JudgedRun(const std::string& run) {
    ChartData chart;
    chart.song_id = "ketra-lom";
    chart.duration = 60;
    chart.notes.emplace();
    chart.notes->push_back({.id = 0, .lane = 0, .event_id = 0, .time = 1, .kind = "tap"});
    game->session = std::make_unique<RhythmSession>(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
    game->runId = run;
    game->ResetPlayStats(run);
    // The count goes in after the reset so that the run has something to report; a run without
    // counted notes sends nothing.
    game->statHits[0] = 3;
    game->endTime = 60;
  }
  // Waiting for idle web requests as well lets a surplus post finish, so the exact count checked
  // afterwards would reveal it.
  void AwaitStats(std::size_t count) {
    Await([&] { return arena->Stats().size() >= count && app->Web().ActiveCount() == 0; });
    Frame(3);
  }
};

TEST_F(PlayStatisticsTest, OneRecordPerRunAndOnlyWithConsent) {
  Boot();
  profile().statsConsent = 1;
  JudgedRun("run-a");
  // The first call wins: "complete" is sent, and the later "quit" for the same run id is dropped.
  game->SendPlayStats("complete");
  game->SendPlayStats("quit");
  AwaitStats(1);
  ASSERT_EQ(arena->Stats().size(), 1u);
  EXPECT_NE(arena->Stats().front().find(R"("end":"complete")"), std::string::npos);

  JudgedRun("run-b");
  game->statHits = {};  // nothing counted: nothing sent
  game->SendPlayStats("quit");
  profile().statsConsent = 2;  // switched off while a run plays
  JudgedRun("run-c");
  game->SendPlayStats("quit");
  // Thirty frames give a wrongly sent post time to arrive before the count is checked again.
  Frame(30);
  EXPECT_EQ(arena->Stats().size(), 1u);
  EXPECT_EQ(game->statsSent, "run-a");
}

TEST_F(PlayStatisticsTest, AFailedPostIsLoggedAndDropped) {
  Boot();
  profile().statsConsent = 1;
  // The route is skipped, so the server keeps no record; the failure shows only in the log.
  server->SetFault("/api/arena/stats", {.status = 503, .skipRoute = true});
  JudgedRun("run-a");
  game->SendPlayStats("failed");
  Await([&] { return log.Contains("Spielmessung nicht gesendet: 503"); });
  EXPECT_TRUE(arena->Stats().empty());
}

TEST_F(PlayStatisticsTest, TheSheetAsksOnceAndSavesTheAnswer) {
  Boot();
  profile().tutorialSeen = true;
  profile().statsConsent = 0;
  app->SetRenderFrameInterval(1);
  game->MainMenu();
  Frame(5);
  game->MaybeAskPlayStats();
  // A second call while the sheet is open must not replace it, so statsModal still has to be the
  // sheet found in the canvas.
  game->MaybeAskPlayStats();
  Frame(20);
  engine::Object* sheet = FindBelow(game->canvas->Owner(), "Play statistics consent");
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(game->statsModal, engine::RectTransform::Of(*sheet));
  engine::Object* yes = FindBelow(game->canvas->Owner(), "Play statistics yes");
  ASSERT_NE(yes, nullptr);
  Tap(*yes);
  EXPECT_EQ(game->statsModal, nullptr);
  EXPECT_EQ(profile().statsConsent, 1);
  // Pending saves are finished first, as the file read next might otherwise still hold the old
  // answer.
  TikoProfile::FinishSaves();
  std::ifstream saved(profile().PathName());
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_EQ(JsonParse(text.str())["statsConsent"], 1);
  game->MaybeAskPlayStats();
  EXPECT_EQ(game->statsModal, nullptr);
}

}  // namespace
}  // namespace tiko

// The radio jam through the stream's faults, as a table: each running jam plays on (on the local
// mix, or on the stream's next song with generated notes after a track change) or pauses, no note of the chart it
// followed comes after the change, and it ends on its pause page credited exactly once; ending again, or the stage-song
// button afterwards, credits nothing more, and the radio is gone. A start that never gets sound goes back to the lobby
// with nothing credited. A stream delivered slower than it plays pauses the jam to refill, still on the stream, and the
// jam resumes from the pause page. A failed save leaves the file as it was and the jam paused until a retry credits it;
// a miss ends the jam through the failure sequence on its result.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "base/Files.h"
#include "base/Log.h"
#include "game/online/radio/RadioJamFixture.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

class RadioJamFaultsTest : public RadioJamFixture {
 protected:
  // A port nothing listens on: a server started and stopped again.
  int ClosedPort() {
    server::StandInServer gone(server::StandInServer::Options{"", JoinPath(closedFolder.Path(), "gone"), 0});
    return gone.Start();
  }
  // Note times of the chart the jam follows now, on the ring.
  std::set<long long> FollowedChart() const {
    std::set<long long> times;
    if (!game->radioLyricCue) return times;
    const RadioChartCue& cue = *game->radioLyricCue;
    for (const NoteData& note : *cue.Chart.notes)
      times.insert(std::llround((cue.At + note.time - cue.Chart.source_start) * 1e6));
    return times;
  }
  // The stream plays on without a chart: the generator's notes follow the change and are played.
  void ExpectTheDetectorTookOver(double changedAt) {
    EXPECT_FALSE(game->liveRadio->Local());
    EXPECT_FALSE(game->paused);
    EXPECT_FALSE(game->radioFeed.has_value()) << "the chart feed ended";
    EXPECT_TRUE(game->liveRadio->Detector.Enabled());
    EXPECT_TRUE(std::any_of(received.begin(), received.end(), [&](const auto& note) { return note.first > changedAt; }))
        << "generated notes after the change";
    EXPECT_EQ(Misses(), 0);
    EXPECT_FALSE(game->session->KnockedOut());
  }
  TempFolder closedFolder;
};

TEST_F(RadioJamFaultsTest, EveryFaultOfARunningJamEndsInExactlyOneCredit) {
  using Server = server::StandInServer;
  using Programme = server::RadioProgramme;
  struct Case {
    const char* name;
    std::function<void(Server&, Programme&)> fault;  // once the song is recognised
    bool noStems = false;
    bool closedPort = false;
    bool stalls = false;     // the server keeps a stalled stream open
    bool staysLive = false;  // the stream goes on with a song that is not installed
  };
  const Case cases[] = {
      {"stall", [](Server&, Programme& p) { p.StallAt(p.Position()); }, false, false, true},
      {"drop", [](Server&, Programme& p) { p.DropAt(p.Position()); }},
      {"server stopped", [](Server& s, Programme&) { s.Stop(); }},
      {"closed port from the start", [](Server&, Programme&) {}, false, true},
      {"no local stems and a stall", [](Server&, Programme& p) { p.StallAt(p.Position()); }, true, false, true},
      {"track change while charted", [](Server&, Programme& p) { p.CutAt(p.Position()); }, false, false, false, true},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      judged.clear();
      received.clear();
      SetUp();
    }
    first = false;
    onNoteTimes = c.staysLive;
    Boot("1/120", c.closedPort ? ClosedPort() : 0);
    // Paced as a live stream: what the server has not sent yet is what a fault takes away.
    programme->SetUnpaced(false);
    programme->JumpTo(programme->SongIndex("vind-rost"), server::RadioProgramme::Burst);
    if (c.noStems) game->catalog.songs.clear();
    const Before before = Account();
    ASSERT_TRUE(StartJam()) << game->shellPage << " · "
                            << (game->liveRadio
                                    ? game->liveRadio->Message() + " ahead " + std::to_string(game->liveRadio->Ahead())
                                    : std::string("no radio"));
    if (!c.closedPort && !c.noStems) {
      ASSERT_TRUE(PlayUntil([&] { return game->radioLyricsBound; }, 15)) << "recognised before the fault";
    } else {
      Play(3);
    }
    const std::set<long long> followed = FollowedChart();
    const std::optional<RadioChartCue> heardBefore = game->radioLyricCue;
    c.fault(*server, *programme);
    ASSERT_TRUE(PlayUntil(
        [&] { return c.staysLive ? !game->liveRadio->Charted() : game->paused || game->liveRadio->Local(); }, 20));
    const double changedAt = game->liveRadio->WrittenSeconds();
    Play(4);
    // The local mix may go on with the recognised song where the stream left it: its notes then
    // are the same song's, on the same axis.
    const bool sameSong = heardBefore && game->radioFeed && game->radioFeed->cue.Song.id == heardBefore->Song.id &&
                          std::abs(game->radioFeed->cue.At - heardBefore->At) < 1e-6;
    for (const auto& [time, lane] : received) {
      if (sameSong || time <= changedAt + 0.01) continue;
      EXPECT_FALSE(followed.contains(std::llround(time * 1e6))) << "a note of the old chart at " << time;
    }
    if (c.staysLive) {
      ExpectTheDetectorTookOver(changedAt);
    } else if (c.noStems) {
      EXPECT_TRUE(game->paused) << "silence pauses the jam";
    } else {
      EXPECT_TRUE(game->liveRadio->Local());
      EXPECT_FALSE(game->session->KnockedOut());
    }
    const std::string runId = game->radioRunId;
    EndOnPausePage();
    ExpectCreditedOnce(before, runId);

    game->EndRadio();
    game->PlayRadioSongOnStage(game->CatalogIndexOf("vind-rost"));
    Frame(3);
    EXPECT_EQ(game->profile->runs.size(), before.runs + 1) << "credited once";
    game->StopGameplay();
    ExpectTornDown(!c.stalls);
  }
}

TEST_F(RadioJamFaultsTest, ASlowStreamPausesTheJamToRefillAndItResumesOnTheStream) {
  Boot();
  onNoteTimes = true;
  programme->SetUnpaced(false);
  programme->JumpTo(programme->SongIndex("vind-rost"), server::RadioProgramme::Burst);
  const Before before = Account();
  ASSERT_TRUE(StartJam());
  // From here the server sends 0.8 s of programme a second: the buffer shrinks while it plays.
  programme->SetClock([] { return 0.8 * engine::Time::RealTime(); });
  ASSERT_TRUE(PlayUntil([&] { return game->paused; }, 90)) << "ahead " << game->liveRadio->Ahead();
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_TRUE(Shows("Radio puffert · mit Weiter fortsetzen"));
  EXPECT_FALSE(game->liveRadio->Local()) << "the stream still delivers: no fallback";
  const double low = game->liveRadio->Ahead();
  EXPECT_LT(low, 0.6);
  const double heard = game->audioClock->AudioNow();
  ReplayAfter(heard);
  Frame(4 * 120);
  EXPECT_GT(game->liveRadio->Ahead(), low + 2) << "the buffer refills during the pause";
  EXPECT_DOUBLE_EQ(game->audioClock->AudioNow(), heard) << "nothing plays while paused";

  ASSERT_TRUE(PressText("Weiter"));
  ASSERT_TRUE(PlayUntil([&] { return !game->paused && !game->audioClock->IsResuming(); }, 10));
  Play(2);
  EXPECT_FALSE(game->paused);
  EXPECT_GT(game->audioClock->AudioNow(), heard + 1) << "the jam plays on";
  EXPECT_FALSE(game->liveRadio->Local());
  EXPECT_EQ(Misses(), 0);
  const std::string runId = game->radioRunId;
  EndOnPausePage();
  ExpectCreditedOnce(before, runId);
  game->StopGameplay();
  ExpectTornDown();
}

TEST_F(RadioJamFaultsTest, NoStemsAndNoStreamGoBackToTheLobbyWithNothingCredited) {
  Boot("1/120", ClosedPort());
  game->catalog.songs.clear();
  const Before before = Account();
  game->BeginRadio(false);
  EXPECT_EQ(game->shellPage, "radio-loading");
  EXPECT_TRUE(RunUntil([&] { return game->shellPage == "radio-lobby"; }, 26 * 120));
  EXPECT_GT(engine::Time::RealTime(), 24.0);
  EXPECT_FALSE(game->radioActive);
  EXPECT_EQ(game->liveRadio, nullptr);
  EXPECT_FALSE(game->preparing);
  EXPECT_EQ(game->profile->runs.size(), before.runs);
  EXPECT_EQ(game->profile->vBalance, before.v);
}

TEST_F(RadioJamFaultsTest, AFailedCreditKeepsTheFileAndTheJamUntilARetryCreditsOnce) {
  Boot();
  FromProgrammeStart();
  const Before before = Account();
  ASSERT_TRUE(StartJam());
  Play(4);
  const std::string path = game->profile->PathName();
  const std::string saved = ReadText(path, 1 << 22);
  bool failing = true;
  game->profile->ObserveSaves([&](AtomicWriteStep) {
    if (failing) throw IoError(path, "disk full");
  });
  LogCapture log;
  const std::string runId = game->radioRunId;
  EndOnPausePage();
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_TRUE(game->paused);
  EXPECT_TRUE(game->radioActive);
  EXPECT_TRUE(Shows("Belohnung nicht gespeichert · bitte erneut versuchen"));
  EXPECT_EQ(ReadText(path, 1 << 22), saved) << "the file is byte for byte as before";
  EXPECT_EQ(game->profile->runs.size(), before.runs);
  EXPECT_EQ(game->profile->vBalance, before.v);
  bool warned = false;
  for (const auto& line : log.Lines()) warned |= line.text == "Radio-Belohnung: IoError";
  EXPECT_TRUE(warned);

  // The stage-song button fails the same way and stays.
  game->PlayRadioSongOnStage(game->CatalogIndexOf("vind-rost"));
  EXPECT_TRUE(game->radioActive);
  EXPECT_EQ(game->shellPage, "pause");

  failing = false;
  ASSERT_TRUE(PressText("Session beenden & abkassieren"));
  ExpectCreditedOnce(before, runId);
}

TEST_F(RadioJamFaultsTest, AMissEndsTheJamThroughTheFailureOnItsResult) {
  Boot();
  FromProgrammeStart();
  tapping = false;
  const Before before = Account();
  ASSERT_TRUE(StartJam());
  const std::string runId = game->radioRunId;
  ASSERT_TRUE(PlayUntil([&] { return game->shellPage == "radio-result"; }, 30)) << game->shellPage;
  EXPECT_EQ(game->lastRun->misses, 1);
  ExpectCreditedOnce(before, runId);
  EXPECT_NE(game->shellPage, "revive");
  game->EndRadio();
  EXPECT_EQ(game->profile->runs.size(), before.runs + 1);

  // The next jam is another run.
  FromProgrammeStart();
  ASSERT_TRUE(StartJam());
  EXPECT_NE(game->radioRunId, runId);
  EXPECT_EQ(game->radioRunId.size(), 32u);
}

}  // namespace
}  // namespace tiko::test

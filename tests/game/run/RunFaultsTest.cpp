// Runs that meet a fault on the real headless game: a chart that is missing or no chart at all
// refuses the start with its text and the next start plays, and so do stems that do not belong
// together; lyrics of another recording leave the band unbound while the run plays; a session
// that never settles completes 1 s past the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "core/session/RhythmSession.h"
#include "engine/assets/Resources.h"
#include "game/run/RunTestApp.h"
#include "game/stage/TikoStageLyrics.h"

namespace tiko {
namespace {

class RunFaultsTest : public test::RunDirectorTest {
 protected:
  Song& Selected() { return game->catalog.songs[static_cast<std::size_t>(game->songIndex)]; }
  Song& BuiltIn() { return game->embeddedCatalog.songs[static_cast<std::size_t>(game->songIndex)]; }
  TikoStageLyrics* Lyrics() { return game->Owner().GetComponent<TikoStageLyrics>(); }
};

TEST_F(RunFaultsTest, AnUnreadableChartRefusesTheStartWithItsTextAndTheNextStartPlays) {
  Boot();
  struct Case {
    const char* name;
    std::string path;
  };
  const std::vector<Case> cases{
      {"a missing chart", "Tiko/Charts/none/easy"},
      {"a text that is no chart", "Tiko/connections"},
  };
  const Song original = Selected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Selected().charts = {c.path, c.path, c.path};
    game->RequestSelectedStart(false, false);
    ASSERT_TRUE(RunUntil([&] { return !game->preparing; }, 600));
    EXPECT_FALSE(game->playing);
    EXPECT_EQ(game->errorMessage, "Dieses Notenblatt benötigt ein Song-Update.");
    Selected() = original;
    StartRun();
    game->StopGameplay();
  }
}

TEST_F(RunFaultsTest, LyricsOfAnotherRecordingLeaveTheBandUnboundAndTheRunPlays) {
  Boot();
  StartRun();
  ASSERT_NE(Lyrics()->Timeline(), nullptr) << "ketra-lom has its lyrics";
  game->StopGameplay();
  EXPECT_EQ(Lyrics()->Timeline(), nullptr) << "a stopped run clears the band";
  Selected().recordingId = "another-take";
  StartRun();
  EXPECT_EQ(Lyrics()->Timeline(), nullptr);
  ScriptFlawless();
  PlayToEnd();
  EXPECT_EQ(game->lastRun->misses, 0);
}

TEST_F(RunFaultsTest, ASessionThatNeverSettlesCompletesOneSecondPastTheEnd) {
  Boot();
  StartRun();
  // The run's chart with one more note long after its end: that note is never judged in time.
  ChartData unsettled = *game->runChart;
  unsettled.duration = game->endTime + 20;
  unsettled.notes->push_back({.id = 9999, .lane = 0, .event_id = 9999, .time = game->endTime + 10, .kind = "tap"});
  game->session =
      std::make_unique<RhythmSession>(unsettled, game->stage->RecoverySeconds(), game->stage->EntrySeconds());
  Lyrics()->Clear();  // the band reads the session it was bound to
  double heard = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (game->completionUntil > 0) return true;
        heard = game->audioClock->AudioNow();
        return false;
      },
      120 * 120));
  EXPECT_FALSE(game->session->Settled());
  EXPECT_NEAR(heard, game->endTime + 1.0, 1.0 / 120 + 1e-6);
  PlayToEnd();
  EXPECT_EQ(game->sentPlayStatReasons, std::vector<std::string>{"complete"});
}

TEST_F(RunFaultsTest, AStartLeftWhileItsStemsLoadStaysInertAndAnotherSongPlays) {
  Boot();
  int other = -1;
  for (std::size_t i = 0; i < game->catalog.songs.size() && other < 0; ++i) {
    const Song& song = game->catalog.songs[i];
    if (song.id != "ketra-lom" && song.packageRevision.empty() && game->profile->SongOpen(song.id))
      other = static_cast<int>(i);
  }
  ASSERT_GE(other, 0) << "a fresh player has a second open built-in song";
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(game->preparing) << "the stems load over the next frames";
  game->StopGameplay();
  game->songIndex = other;
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
  EXPECT_EQ(game->errorMessage, "");
  EXPECT_EQ(game->loadedSong, game->catalog.songs[static_cast<std::size_t>(other)].id);
  EXPECT_EQ(TextOf(game->chart->song_id), game->loadedSong);
  // A stop alone: the left load neither configures the clock nor fails.
  game->StopGameplay();
  game->MainMenu();
  game->songIndex = static_cast<int>(
      std::distance(game->catalog.songs.begin(), std::find_if(game->catalog.songs.begin(), game->catalog.songs.end(),
                                                              [](const Song& s) { return s.id == "ketra-lom"; })));
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(game->preparing);
  game->StopGameplay();
  Frame(10);
  EXPECT_EQ(game->errorMessage, "");
  EXPECT_FALSE(game->playing);
  EXPECT_TRUE(game->loadedSong.empty()) << "no stems are taken for a start that was left";
  StartRun();
}

TEST_F(RunFaultsTest, StemsOfTwoLengthsRefuseTheStartWithTheClocksReasonAndTheNextStartPlays) {
  Boot();
  const Song original = Selected();
  const Song* other = nullptr;
  for (const Song& song : game->catalog.songs)
    if (song.id != original.id && song.packageRevision.empty() && std::abs(song.duration - original.duration) > 1)
      other = &song;
  ASSERT_NE(other, nullptr) << "a built-in song of another length";
  Selected().drums = other->drums;
  Selected().recordingId = "mixed";  // a different audio key: the stems are loaded afresh
  game->RequestSelectedStart(false, false);
  ASSERT_TRUE(RunUntil([&] { return !game->preparing; }, 120 * 20));
  EXPECT_FALSE(game->playing);
  EXPECT_EQ(game->errorMessage, "Musical stems must share a sample rate and duration.");
  Selected() = original;
  StartRun();
}

// Stems that never decode: the built assets seen through a temporary folder in which one more
// song's stems are bytes of no audio format.
TEST_F(RunFaultsTest, StemsThatNeverDecodeGiveUpAfterFifteenSecondsAndTheNextStartPlays) {
  auto built = engine::Resources::FolderBesideProgram();
  ASSERT_TRUE(built.has_value());
  TempFolder assets;
  namespace fs = std::filesystem;
  fs::path root = assets.Path();
  for (const auto& entry : fs::directory_iterator(*built))
    if (entry.path().filename() != "Tiko") fs::create_directory_symlink(entry.path(), root / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(*built / "Tiko")) {
    fs::path at = root / "Tiko" / entry.path().filename();
    fs::create_directories(at.parent_path());
    if (entry.is_directory())
      fs::create_directory_symlink(entry.path(), at);
    else
      fs::create_symlink(entry.path(), at);
  }
  fs::create_directories(root / "Tiko" / "Stuck");
  for (const char* stem : {"backing.ogg", "drums.ogg"}) {
    std::ofstream out(root / "Tiko" / "Stuck" / stem, std::ios::binary);
    out << std::string(4096, 'x');
  }
  Boot("1/120", {"--assets-dir", root.string()});
  const Song original = Selected();
  Selected().backing = "Tiko/Stuck/backing";
  Selected().drums = "Tiko/Stuck/drums";
  Selected().recordingId = "stuck";  // a different audio key: the stems are loaded afresh
  game->RequestSelectedStart(false, false);
  double began = engine::Time::RealTime();
  ASSERT_TRUE(RunUntil([&] { return !game->preparing; }, 120 * 20));
  EXPECT_FALSE(game->playing);
  EXPECT_EQ(game->errorMessage, "Der Song ist noch nicht bereit. Bitte erneut versuchen.");
  EXPECT_NEAR(engine::Time::RealTime() - began, 15, 0.1);
  Selected() = original;
  StartRun();
}

}  // namespace
}  // namespace tiko

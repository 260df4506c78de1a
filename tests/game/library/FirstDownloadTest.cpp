// A new player's first download: a fresh profile boots against the stand-in server, finds the demo
// package song that is open from level 1 on the home page, downloads it with the hero's button and
// plays it through; the finished run carries the song's title.

#include <gtest/gtest.h>

#include <algorithm>

#include "game/library/LibraryGame.h"
#include "game/library/TikoDownloadButton.h"
#include "game/run/FlawlessPlayer.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

class FirstDownloadTest : public LibraryGame {};

TEST_F(FirstDownloadTest, AFreshProfileDownloadsTheOpenPackageSongAndPlaysIt) {
  Boot();
  ASSERT_TRUE(game->profile->openedSongs.empty()) << "a fresh profile";
  const Song* song = CatalogSong("vela-drom");
  ASSERT_NE(song, nullptr) << "the refreshed catalog holds the package songs";
  EXPECT_FALSE(song->packageBase.empty());
  EXPECT_TRUE(game->SongOpen(*song));
  EXPECT_FALSE(game->SongReady(*song));
  Select("nomi-falt");  // a package song that opens later, for the look of a locked choice
  game->MainMenu();
  Frame(240);  // the boot screen fades out
  app->SetRenderFrameInterval(1);
  Frame();
  Screenshot("first-download-locked.png");
  app->SetRenderFrameInterval(1000000);
  Select("vela-drom");
  game->MainMenu();
  Frame(2);
  engine::Object* play = Find("Hero play");
  ASSERT_NE(play, nullptr);
  auto* hero = play->GetComponent<TikoDownloadButton>();
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->label->GetText(), "Song herunterladen");
  app->SetRenderFrameInterval(1);
  Frame();
  Screenshot("first-download-home.png");
  app->SetRenderFrameInterval(1000000);

  Tap(*play);
  ASSERT_TRUE(Until([&] { return game->playing; }, 200000)) << game->downloadMessage << game->errorMessage;
  EXPECT_TRUE(game->SongReady(*CatalogSong("vela-drom")));
  EXPECT_EQ(game->downloadedId, "vela-drom");
  EXPECT_EQ(game->downloadedRevision, "vela-drom-r1");
  // The first twenty seconds played flawlessly make the run: a short test, a whole credited run.
  game->endTime = std::min(game->endTime, game->runStart + 20);
  test::FlawlessPlayer{*app, *game}.Notes();
  ASSERT_TRUE(Until([&] { return !game->playing; }, 60 * 120)) << "the run never finished";
  const TikoRun& run = game->lastRun.value();
  EXPECT_GT(run.score, 0);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.key.rfind("vela-drom:", 0), 0u) << run.key;
  EXPECT_EQ(run.title, "Vela Drom") << "what the arena's last-result card shows";
  EXPECT_NE(game->profile->ExactBest(run.key), nullptr);
}

}  // namespace
}  // namespace tiko::test

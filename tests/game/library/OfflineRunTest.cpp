// A downloaded song plays offline: "lumo-tares" installed from the first feed, the game restarted
// with the server unreachable, and a flawless easy run that hears the package stems and is
// credited under the chart revision of the package it played.

#include <gtest/gtest.h>

#include "core/chart/ChartData.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/LibraryGame.h"
#include "game/run/FlawlessPlayer.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

class OfflineRunTest : public LibraryGame {};

TEST_F(OfflineRunTest, AnInstalledSongPlaysItsPackageOffline) {
  Boot();
  InstallNow(*CatalogSong("lumo-tares"));
  app.reset();
  const std::vector<std::string> arguments = ServerArguments();
  server.reset();  // offline from here on
  BootWith(arguments);
  EXPECT_EQ(game->catalogMessage, "Gerade keine Verbindung. Deine gespeicherten Songs bleiben verfügbar.");
  game->profile->openedSongs = {"lumo-tares", "orlen-vase"};
  const Song* song = CatalogSong("lumo-tares");
  ASSERT_NE(song, nullptr);
  ASSERT_TRUE(game->SongReady(*song));
  for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
    if (game->catalog.songs[i].id == "lumo-tares") game->songIndex = static_cast<int>(i);
  game->difficulty = 0;
  game->profile->arcadeMode = true;

  game->RequestSelectedStart(false, false);
  // The package's stems decode on workers, in wall time.
  ASSERT_TRUE(RunUntilWithin([&] { return game->playing; })) << game->errorMessage;
  app->SetRenderFrameInterval(1000000);
  EXPECT_EQ(game->downloadedId, "lumo-tares");
  EXPECT_EQ(game->downloadedRevision, "lumo-tares-r1");
  const std::string revision = std::string(TextOf(game->chart->chart_revision));
  const ChartData packaged = JsonRead<ChartData>(ReadText(JoinPath(Songs("lumo-tares-r1"), "easy.json"), 16 << 20));
  EXPECT_EQ(revision, std::string(TextOf(packaged.chart_revision)));
  test::FlawlessPlayer{*app, *game}.Notes();
  ASSERT_TRUE(Until([&] { return !game->playing; }, 200 * 120)) << "the run never finished";
  const TikoRun& run = game->lastRun.value();
  EXPECT_EQ(run.score, run.maxScore);
  EXPECT_EQ(run.misses, 0);
  EXPECT_EQ(run.key, "lumo-tares:easy:" + revision + ":score-5");
  ASSERT_NE(game->profile->ExactBest(run.key), nullptr);
}

}  // namespace
}  // namespace tiko::test

// A cover that flies from home to the next page's matching cover, and into the stage when a run
// starts: the destination hides while the snapshot flies, shows again when it lands or when it is
// rebound to another song, and reduced effects or a cover with an album display fly nothing.

#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoCoverLink.h"

namespace tiko::test {
namespace {

class CoverFlight : public LibraryGame {
 protected:
  void Home() {
    Boot();
    game->songIndex = 0;
    game->MainMenu();
    Frame(2);
  }
  // Leaves home for a song page whose cover shows `song`, as the song details will.
  engine::RawImage* SongPage(const Song& song) {
    engine::RectTransform* page = game->Shell("Dein Song", "song", false);
    engine::RawImage* cover = game->CoverArt(*page, song, 0.1f, 0.5f, 0.8f, 0.4f);
    game->CompleteCoverLink(cover);
    return cover;
  }
  engine::Object* Flight(const std::string& name) const { return FindBelow(game->canvas->Owner(), name); }
  const Song& First() const { return game->catalog.songs.front(); }
};

TEST_F(CoverFlight, TheSnapshotFliesOntoTheMatchingCoverWhichHidesMeanwhile) {
  Home();
  engine::RawImage* cover = SongPage(First());
  engine::Object* flight = Flight("Songcover connected transition");
  ASSERT_NE(flight, nullptr);
  EXPECT_FLOAT_EQ(cover->GetColor().a, 0) << "hidden while the snapshot flies";
  Frame(10);
  ASSERT_TRUE(game->coverLink);
  EXPECT_GT(game->coverLink->age, 0);
  EXPECT_FALSE(game->coverLink->finished);
  RunUntil([&] { return !game->coverLink; }, 120);
  EXPECT_FALSE(game->coverLink) << "landed and gone";
  EXPECT_FLOAT_EQ(cover->GetColor().a, 1);
}

TEST_F(CoverFlight, ARebindOfTheDestinationEndsTheFlightAndShowsItsColourAgain) {
  Home();
  engine::RawImage* cover = SongPage(First());
  ASSERT_TRUE(game->coverLink);
  Frame(3);
  game->BindSongArtwork(*cover, game->catalog.songs[1]);
  Frame(2);
  EXPECT_FALSE(game->coverLink);
  EXPECT_FLOAT_EQ(cover->GetColor().a, 1);
}

TEST_F(CoverFlight, NoFlightToAnotherSongsCoverWithReducedEffectsOrOntoAnAlbumDisplay) {
  Home();
  SongPage(game->catalog.songs[1]);
  EXPECT_FALSE(game->coverLink) << "another song's cover";
  game->MainMenu();
  Frame(2);
  game->profile->reducedEffects = true;
  SongPage(First());
  EXPECT_FALSE(game->coverLink) << "reduced effects";
  game->profile->reducedEffects = false;
  game->MainMenu();
  Frame(2);
  engine::RectTransform* page = game->Shell("Dein Song", "song", false);
  engine::RawImage* cover = game->CoverArt(*page, First(), 0.1f, 0.5f, 0.8f, 0.4f);
  cover->Owner().AddComponent<TikoAlbumDisplay>();
  game->CompleteCoverLink(cover);
  EXPECT_FALSE(game->coverLink) << "a cover with an album display";
  EXPECT_EQ(game->coverSnapshot, nullptr);
  EXPECT_FLOAT_EQ(cover->GetColor().a, 1);
}

TEST_F(CoverFlight, ARunStartSendsTheCoverIntoTheStageForAQuarterSecond) {
  Home();
  game->CoverToStage();
  engine::Object* flight = Flight("Songcover stage entrance");
  ASSERT_NE(flight, nullptr);
  EXPECT_TRUE(game->coverLink->stageExit);
  Frame(15);  // 0.125 s
  EXPECT_TRUE(game->coverLink);
  auto* image = flight->GetComponent<engine::RawImage>();
  EXPECT_GT(image->GetColor().a, 0);
  EXPECT_LT(image->GetColor().a, 1);
  Frame(16);
  EXPECT_FALSE(game->coverLink) << "gone after 0.25 s";
  game->profile->reducedEffects = true;
  game->CoverToStage();
  EXPECT_FALSE(game->coverLink);
}

}  // namespace
}  // namespace tiko::test

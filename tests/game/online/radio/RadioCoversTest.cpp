// The radio's covers on the real game against the demo server: a radio-only cover is fetched
// once and then served from memory and from the file cache, reaches the stage only while the
// radio owns it, a 1400-pixel picture is held at 512 x 512, a download that lands after the radio
// moved on only fills the cache, a catalog song's built-in cover needs no request, and a bad
// cache file is fetched again.

#include <gtest/gtest.h>

#include <string>

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Image.h"
#include "game/online/radio/RadioPagesFixture.h"

namespace tiko {
namespace {

using test::kLargeRadioWebId;
using test::kRadioOnlyWebId;

class RadioCoversTest : public test::RadioPagesFixture {
 protected:
  void SetUp() override {
    Boot();
    ServeStatus("", "");
    game->RadioLobbyScreen();
    Frame(3);
    server->ClearRequests();
  }
  static std::string Path(const std::string& webId) { return "assets/covers/" + webId + ".jpg"; }
  std::shared_ptr<engine::Texture2D> Held(const std::string& webId) {
    auto held = game->songCovers.find("radio:" + webId);
    return held != game->songCovers.end() ? held->second : nullptr;
  }
  std::size_t CoverRequests() const {
    std::size_t count = 0;
    for (const auto& request : server->Requests()) count += request.path.starts_with("/assets/covers/");
    return count;
  }
};

TEST_F(RadioCoversTest, ARadioOnlyCoverIsFetchedOnceAndReachesTheStageOnlyWhileTheRadioOwnsIt) {
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));  // waits for the first
  ASSERT_TRUE(CoversSettled());
  auto cover = Held(kRadioOnlyWebId);
  ASSERT_TRUE(cover);
  EXPECT_EQ(CoverRequests(), 1u);
  EXPECT_EQ(cover->Width(), 512);
  EXPECT_EQ(cover->Format(), engine::TextureFormat::RGB8);
  EXPECT_EQ(game->radioActiveCover, cover);
  EXPECT_EQ(game->radioActiveAccent, "#E8BA75");
  EXPECT_EQ(StageArtwork(), cover);
  EXPECT_EQ(game->radioLobbyCoverImage->GetTexture(), cover);
  EXPECT_EQ(ReadBytes(game->CoverCachePath(kRadioOnlyWebId), 4 << 20), ServedCover(kRadioOnlyWebId));

  // Home takes the stage back; the radio's title seen there changes nothing on it.
  game->MainMenu();
  Frame(3);
  auto home = StageArtwork();
  ASSERT_NE(home, cover);
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));
  EXPECT_EQ(StageArtwork(), home);

  // Back in the lobby the held cover shows again; forgotten in memory it comes from the file.
  game->RadioLobbyScreen();
  Frame(3);
  EXPECT_EQ(StageArtwork(), cover);
  game->songCovers.erase("radio:" + std::string(kRadioOnlyWebId));
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));
  ASSERT_TRUE(CoversSettled());
  ASSERT_TRUE(Held(kRadioOnlyWebId));
  EXPECT_EQ(StageArtwork(), Held(kRadioOnlyWebId));
  EXPECT_EQ(Asked(CoverRoute(kRadioOnlyWebId)), 1u) << "the cached file serves the second load";
}

TEST_F(RadioCoversTest, ALargePictureIsHeldAtFiveHundredTwelvePixels) {
  ASSERT_EQ(engine::ImageCodec::ReadSize(ServedCover(kLargeRadioWebId)).width, 1400);
  game->UpdateRadioCover("OSTRABEL - Irgendein Titel", Path(kLargeRadioWebId));
  ASSERT_TRUE(CoversSettled());
  auto cover = Held(kLargeRadioWebId);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->Width(), 512);
  EXPECT_EQ(cover->Height(), 512);
  EXPECT_EQ(StageArtwork(), cover);
}

TEST_F(RadioCoversTest, ADownloadLandingAfterTheRadioMovedOnOnlyFillsTheCache) {
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));
  // The radio moves on to a catalog song with a built-in cover before the download lands.
  game->UpdateRadioCover("OSTRABEL - Vind Rost", Path("b68aa9a0c6e84b0d"));
  auto vind = engine::Resources::LoadTexture("Tiko/Covers/vind-rost");
  EXPECT_EQ(game->radioActiveCover, vind);
  EXPECT_EQ(game->radioActiveAccent, "#C8553D");
  EXPECT_EQ(StageArtwork(), vind);
  ASSERT_TRUE(CoversSettled());
  ASSERT_TRUE(Held(kRadioOnlyWebId));
  EXPECT_TRUE(FileExists(game->CoverCachePath(kRadioOnlyWebId)));
  EXPECT_EQ(game->radioActiveCover, vind);
  EXPECT_EQ(StageArtwork(), vind);
  EXPECT_EQ(game->radioLobbyCoverImage->GetTexture(), vind);
  EXPECT_EQ(CoverRequests(), 1u) << "the built-in cover needs no request";
}

TEST_F(RadioCoversTest, ALoadFinishingOffTheRadiosPagesLeavesTheStageAlone) {
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));
  game->MainMenu();
  Frame(3);
  auto home = StageArtwork();
  ASSERT_TRUE(CoversSettled());
  ASSERT_TRUE(Held(kRadioOnlyWebId));
  EXPECT_EQ(game->radioActiveCover, Held(kRadioOnlyWebId)) << "kept for the radio's next page";
  EXPECT_EQ(StageArtwork(), home);
}

TEST_F(RadioCoversTest, ABadCacheFileIsFetchedAgainAndAnUnsafeIdNeverAsked) {
  CreateFolders(JoinPath(app->DataPath(), "covers"));
  WriteText(game->CoverCachePath(kRadioOnlyWebId), "kein Bild");
  game->UpdateRadioCover("OSTRABEL - Mondgarten", Path(kRadioOnlyWebId));
  ASSERT_TRUE(CoversSettled());
  ASSERT_TRUE(Held(kRadioOnlyWebId));
  EXPECT_EQ(CoverRequests(), 1u);
  EXPECT_EQ(ReadBytes(game->CoverCachePath(kRadioOnlyWebId), 4 << 20), ServedCover(kRadioOnlyWebId));

  game->StartRoutine(game->LoadRadioCover("radio:x", "../../etc/passwd", "#E8BA75"));
  game->UpdateRadioCover("OSTRABEL - Unbekannt", "assets/covers/..%2F..%2Fx.jpg");
  ASSERT_TRUE(CoversSettled());
  EXPECT_EQ(CoverRequests(), 1u);
  EXPECT_FALSE(game->songCovers.contains("radio:x"));
}

}  // namespace
}  // namespace tiko

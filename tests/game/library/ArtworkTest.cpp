// Covers on the real game against the stand-in server: built-in pictures stay local, one download
// serves every image bound to the song, the file cache, the size limits, the rest after a failed
// download, and the trim of the covers held in memory.

#include <gtest/gtest.h>

#include "base/Files.h"
#include "engine/app/Time.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Resources.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "game/library/LibraryGame.h"

namespace tiko::test {
namespace {

// The server route and the cache file are named by this web id, while the catalog and the cover
// map use the song id lumo-tares, so tests bind by one and check files by the other.
constexpr const char* kLargeCoverId = "ac8564954e454caa";  // lumo-tares, 1400 px

class ArtworkTest : public LibraryGame {
 protected:
  void SetUp() override {
    Boot();
    UseFeedCatalog();
    // Start-up traffic is dropped, so CoverRequests counts just what the test itself causes.
    server->ClearRequests();
    AwaitEventsBeforeEachFrame();  // covers come on the server's thread and are scaled on a worker
  }
  engine::RawImage* Image(const std::string& name) {
    engine::Object* object = engine::Object::Create(name, &game->menu->Owner());
    return object->AddComponent<engine::RawImage>();
  }
  // The id has to be in the catalog, because the index goes straight into the song list. The
  // reference points into that list, so don't hold it across a catalog swap.
  const Song& At(const std::string& id) { return game->catalog.songs[game->CatalogIndexOf(id)]; }
  std::size_t CoverRequests() const {
    std::size_t count = 0;
    for (const auto& request : server->Requests())
      if (request.path.starts_with("/assets/covers/")) ++count;
    return count;
  }
  std::string CoverRoute(const std::string& webId) const { return "/assets/covers/" + webId + ".jpg"; }
  std::string CacheFile(const std::string& webId) const { return game->CoverCachePath(webId); }
  std::vector<std::uint8_t> ServedCover(const std::string& webId) const {
    return ReadBytes(std::string(TIKO_SERVER_CONTENT_DIR) + CoverRoute(webId), 4 << 20);
  }
  // An empty loadingCovers means that loading has ended, not that it succeeded, so tests check
  // songCovers afterwards. It also holds when no load was started. False means the wait ran out.
  bool Settle() {
    return RunUntil([&] { return game->loadingCovers.empty(); }, 20000);
  }
};

TEST_F(ArtworkTest, ABuiltInCoverTouchesNeitherTheNetworkNorTheFileCache) {
  engine::RawImage* image = Image("Built in");
  game->BindSongArtwork(*image, At("ketra-lom"));
  // Settle would return at once here, so a few frames give an unwanted download time to show up in
  // the request log.
  Frame(5);
  EXPECT_EQ(image->GetTexture(), engine::Resources::LoadTexture("Tiko/Covers/ketra-lom"));
  EXPECT_EQ(CoverRequests(), 0u);
  EXPECT_FALSE(FolderExists(JoinPath(app->DataPath(), "covers")));
}

TEST_F(ArtworkTest, TwoBindsMakeOneDownloadAndBothImagesGetTheScaledCoverUnlessRebound) {
  engine::RawImage* first = Image("First");
  engine::RawImage* second = Image("Second");
  engine::RawImage* moved = Image("Moved");
  game->BindSongArtwork(*first, At("lumo-tares"));
  game->BindSongArtwork(*second, At("lumo-tares"));
  // Bound twice with no frame in between: the later bind must win, so the lumo-tares cover may not
  // land on this image when it arrives.
  game->BindSongArtwork(*moved, At("lumo-tares"));
  game->BindSongArtwork(*moved, At("ketra-lom"));
  EXPECT_EQ(first->GetTexture(), engine::Resources::LoadTexture("Tiko/studio")) << "the studio picture meanwhile";
  ASSERT_TRUE(Settle());
  EXPECT_EQ(CoverRequests(), 1u);
  auto cover = game->songCovers["lumo-tares"];
  ASSERT_TRUE(cover);
  // The served picture is 1400 px wide, so 512 shows that memory holds the scaled copy and not the
  // original.
  EXPECT_EQ(cover->Width(), 512);
  EXPECT_EQ(cover->Height(), 512);
  EXPECT_EQ(cover->Format(), engine::TextureFormat::RGB8);
  EXPECT_EQ(first->GetTexture(), cover);
  EXPECT_EQ(second->GetTexture(), cover);
  EXPECT_EQ(moved->GetTexture(), engine::Resources::LoadTexture("Tiko/Covers/ketra-lom"));
  // The file cache holds the bytes exactly as the server sent them.
  EXPECT_EQ(ReadBytes(CacheFile(kLargeCoverId), 4 << 20), ServedCover(kLargeCoverId));
  EXPECT_FALSE(FileExists(CacheFile(kLargeCoverId) + ".previous"));
  // Held in memory now: a later bind asks nobody.
  game->BindSongArtwork(*Image("Later"), At("lumo-tares"));
  // A request caused by the late bind would need some frames to reach the server, so the count is
  // read after them.
  Frame(3);
  EXPECT_EQ(CoverRequests(), 1u);
}

TEST_F(ArtworkTest, TheScaledCoverAveragesTheServedPicture) {
  auto bytes = ServedCover(kLargeCoverId);
  auto served = engine::Texture2D::FromImage(bytes);
  TikoGame::CoverPixels scaled = TikoGame::ScaleCover(bytes);
  // 512 x 512 pixels at 3 bytes each make 786,432 bytes, so rows are packed without padding.
  ASSERT_EQ(scaled.rows.size(), 512u * 512u * 3u);
  auto texture = TikoGame::CoverTexture(scaled);
  // Texture rows run bottom first in both: the corners agree within the scale's averaging.
  for (auto [u, v] : {std::pair{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.2f}}) {
    // u and v are fractions of the picture, so one pair hits the same spot in both textures
    // despite their different sizes.
    engine::Color a = served->GetPixelBilinear(u, v), b = texture->GetPixelBilinear(u, v);
    EXPECT_NEAR(a.r, b.r, 0.12f) << u << "," << v;
    EXPECT_NEAR(a.g, b.g, 0.12f) << u << "," << v;
  }
}

TEST_F(ArtworkTest, AnOversizeDownloadIsAbortedAndNothingIsStored) {
  server::Response big;
  big.contentType = "image/jpeg";
  const auto served = ServedCover(kLargeCoverId);
  big.body.assign(served.begin(), served.end());
  // The body becomes 2,101,248 bytes, 4096 past 2 MiB. It begins as a real JPEG, so the refusal
  // has to come from the size and not from unreadable content.
  big.body.resize(2097152 + 4096, '\0');
  server->Script(CoverRoute(kLargeCoverId), big);
  engine::RawImage* image = Image("Big");
  game->BindSongArtwork(*image, At("lumo-tares"));
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(game->songCovers.contains("lumo-tares"));
  EXPECT_FALSE(FileExists(CacheFile(kLargeCoverId)));
  EXPECT_EQ(image->GetTexture(), engine::Resources::LoadTexture("Tiko/studio"));
}

TEST_F(ArtworkTest, ACoverDeclaringTwentyThousandPixelsIsRefusedUndecoded) {
  // 4 x 4 pixels at 3 bytes give the 48 values. The file stays tiny, so the download limit can't
  // be what refuses it.
  auto small = engine::ImageCodec::EncodeJpeg(4, 4, std::vector<std::uint8_t>(48, 200));
  // Patch the frame header: 20000 x 20000.
  for (std::size_t i = 2; i + 9 < small.size();) {
    // Markers C0 to C2 open the baseline, extended and progressive frame headers, which carry the
    // picture size.
    if (small[i + 1] >= 0xC0 && small[i + 1] <= 0xC2) {
      // Height sits at offsets 5 and 6, width at 7 and 8, high byte first: 20000 is 0x4E20, so
      // 0x4E and then 0x20.
      small[i + 5] = small[i + 7] = 20000 >> 8;
      small[i + 6] = small[i + 8] = 20000 & 0xFF;
      break;
    }
    // A segment's length counts its own two bytes but not the two marker bytes. A length of 67
    // therefore moves i on by 69, to the next marker.
    i += 2 + ((std::size_t{small[i + 2]} << 8) | small[i + 3]);
  }
  EXPECT_EQ(engine::ImageCodec::ReadSize(small).width, 20000);
  // Decoded to RGB, the claimed size would take 1.2 billion bytes, so it must be judged from the
  // header before pixels are allocated.
  EXPECT_THROW(TikoGame::ScaleCover(small), InvalidData);
  server::Response huge;
  huge.contentType = "image/jpeg";
  huge.body.assign(small.begin(), small.end());
  server->Script(CoverRoute(kLargeCoverId), huge);
  game->BindSongArtwork(*Image("Huge"), At("lumo-tares"));
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(game->songCovers.contains("lumo-tares"));
  EXPECT_FALSE(FileExists(CacheFile(kLargeCoverId)));
}

TEST_F(ArtworkTest, ABadCacheFileIsReplacedByAFreshDownload) {
  CreateFolders(JoinPath(app->DataPath(), "covers"));
  WriteText(CacheFile(kLargeCoverId), "not a picture");
  game->BindSongArtwork(*Image("Cached"), At("lumo-tares"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(CoverRequests(), 1u);
  EXPECT_TRUE(game->songCovers.contains("lumo-tares"));
  EXPECT_EQ(ReadBytes(CacheFile(kLargeCoverId), 4 << 20), ServedCover(kLargeCoverId));
  // A good cache file serves the next load without a request.
  game->songCovers.clear();
  // With the memory entry gone and the log empty, zero requests below prove that the cover came
  // from the file.
  server->ClearRequests();
  game->BindSongArtwork(*Image("Again"), At("lumo-tares"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(CoverRequests(), 0u);
  EXPECT_TRUE(game->songCovers.contains("lumo-tares"));
}

TEST_F(ArtworkTest, OfflineTwentyRebindsMakeOneRequestPerThirtySeconds) {
  server->SetFault("/assets/covers/", {.status = 503});
  engine::RawImage* image = Image("Offline");
  // Each round lets its load end before the next bind, so repeats can't simply join a running
  // download. What holds the count at one is the rest after the failure.
  for (int i = 0; i < 20; ++i) {
    game->BindSongArtwork(*image, At("lumo-tares"));
    ASSERT_TRUE(Settle());
    Frame(30);
  }
  EXPECT_EQ(CoverRequests(), 1u);
  // Taken after the failure, so waiting 30 seconds from here surely covers the whole rest period.
  double failed = engine::Time::RealTime();
  ASSERT_TRUE(RunUntil([&] { return engine::Time::RealTime() >= failed + 30; }, 10000));
  game->BindSongArtwork(*image, At("lumo-tares"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(CoverRequests(), 2u);
}

TEST_F(ArtworkTest, FeedValuesNameResourcesOnlyWhenTheBuiltInTwinNamesTheSame) {
  Song feed = At("lumo-tares");
  // Both values name resources of the game, but lumo-tares has no built-in twin, so they must be
  // refused: the cover as nullopt, the preview as an empty string.
  feed.cover = "Tiko/studio";
  feed.preview = "Tiko/Previews/ketra-lom";
  EXPECT_EQ(game->CoverResource(feed), std::nullopt);
  EXPECT_EQ(game->PreviewResource(feed), "");
  const Song& builtIn = At("ketra-lom");
  EXPECT_EQ(game->CoverResource(builtIn), std::optional<std::string>("Tiko/Covers/ketra-lom"));
  EXPECT_EQ(game->PreviewResource(builtIn), builtIn.preview);
  Song twin = builtIn;
  twin.preview = "Tiko/Previews/vind-rost";  // a feed record of the same id naming another clip
  EXPECT_EQ(game->PreviewResource(twin), "");
}

TEST_F(ArtworkTest, TrimmingTwentyFiveCoversKeepsTwelveWithTheSelectedSongs) {
  auto texture = engine::Resources::LoadTexture("Tiko/studio");
  game->songCovers.clear();
  // Keys cover-100 to cover-123 make 24 entries and ketra-lom the 25th. Sharing one texture is
  // fine, since the trim is judged by the number of entries.
  for (int i = 0; i < 24; ++i) game->songCovers["cover-" + std::to_string(100 + i)] = texture;
  game->songCovers["ketra-lom"] = texture;
  Select("ketra-lom");
  for (int i = 0; i < 33; ++i) game->discoveredCovers["track-" + std::to_string(i)] = texture;
  game->TrimSongArtwork();
  EXPECT_EQ(game->songCovers.size(), 12u);
  EXPECT_TRUE(game->songCovers.contains("ketra-lom"));
  EXPECT_TRUE(game->discoveredCovers.empty());
  // At the limit nothing goes.
  for (int i = 0; i < 12; ++i) game->songCovers["more-" + std::to_string(i)] = texture;
  // The 12 survivors plus 12 new ones make 24, which stays untouched, while 25 was cut to 12. The
  // gap spares a trim for each cover added after a cut.
  game->TrimSongArtwork();
  EXPECT_EQ(game->songCovers.size(), 24u);
}

}  // namespace
}  // namespace tiko::test

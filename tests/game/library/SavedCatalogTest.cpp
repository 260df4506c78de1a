/*
 * Checks which song feed is used when a saved one, its ".previous" copy and one shipped with the
 * app are available in different states. SetUp reads the embedded catalog and two server feeds,
 * first at revision 1 and second at revision 2. Each test writes the files it needs into its own
 * temporary folder and then calls Load, which merges the chosen feed over the embedded catalog.
 * The outcome is judged by the feed, the message and the files left on disk, so the order of
 * writes and loads within a test matters.
 */
#include "game/library/SavedCatalog.h"

#include <gtest/gtest.h>

#include "base/Json.h"
#include "base/TempFolder.h"
#include "engine/assets/Resources.h"

namespace tiko {
namespace {

const GameServer kServer{"127.0.0.1", 8443};  // the origin the demo feeds were generated for

std::string ServerFile(const char* path) {
  return ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + "/" + path, 4 << 20);
}

class SavedCatalogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    embedded = JsonRead<Catalog>(ReadText((*assets / "Tiko" / "catalog.json").string(), 4 << 20));
    first = ServerFile("assets/spiel/20261016-3d/tiko/catalog/zelm-6.json");
    second = ServerFile("assets/spiel/20261016-3d/tiko/catalog/zelm-6-r2.json");
  }
  std::string Main() const { return FeedPath(folder.Path()); }
  SavedCatalog Load(const std::optional<std::string>& shipped) {
    return LoadSavedCatalog(folder.Path(), embedded, shipped, kServer);
  }

  TempFolder folder;
  Catalog embedded;
  std::string first, second;
};

TEST_F(SavedCatalogTest, AFileOfExactlyTheLimitIsReadOneByteMoreFallsBackToPrevious) {
  // JSON allows trailing spaces, so the padding changes the size and nothing else. The subtraction
  // is unsigned, so first must not be longer than the limit.
  std::string padded = first + std::string(kCatalogFileLimit - first.size(), ' ');
  WriteText(Main(), padded);
  SavedCatalog exact = Load(std::nullopt);
  ASSERT_TRUE(exact.feed);
  EXPECT_EQ(exact.message, "Spielkatalog · offline gespeichert");
  EXPECT_EQ(exact.catalog.songs.size(), embedded.songs.size() + 6);

  WriteText(Main(), padded + " ");
  // No ".previous" exists yet, so there is nothing to fall back to.
  EXPECT_FALSE(Load(std::nullopt).feed);
  WriteText(Main() + ".previous", second);
  EXPECT_EQ(Load(std::nullopt).feed->revision, 2);
}

TEST_F(SavedCatalogTest, ADamagedMainAndAGoodPreviousStayUntouchedUnlessTheShippedUpdateIsNewer) {
  WriteText(Main(), "{damaged");
  WriteText(Main() + ".previous", first);
  SavedCatalog alone = Load(std::nullopt);
  EXPECT_EQ(alone.feed->revision, 1);
  EXPECT_EQ(ReadText(Main(), 1 << 20), "{damaged");

  // Runs on the files the first Load left: revision 2 beats the 1 found in ".previous" and
  // replaces the damaged main.
  SavedCatalog upgraded = Load(second);
  EXPECT_EQ(upgraded.feed->revision, 2);
  EXPECT_EQ(ReadText(Main() + ".previous", 4 << 20), first);  // a damaged main never replaces it
  EXPECT_EQ(JsonRead<SongFeed>(ReadText(Main(), 4 << 20)).revision, 2);
  EXPECT_FALSE(FileExists(Main() + ".next"));
}

TEST_F(SavedCatalogTest, AnUpgradeOfAGoodMainKeepsItAsPrevious) {
  WriteText(Main(), first);
  EXPECT_EQ(Load(second).feed->revision, 2);
  EXPECT_EQ(ReadText(Main() + ".previous", 4 << 20), first);
  EXPECT_FALSE(FileExists(Main() + ".next"));
}

TEST_F(SavedCatalogTest, AnInvalidShippedUpdateLeavesTheSavedFeedAlone) {
  WriteText(Main(), first);
  SongFeed broken = JsonRead<SongFeed>(second);
  // The text stays well-formed JSON with a higher revision, so only the version requirement can
  // cause the refusal.
  broken.minVersionCode = 100000;
  SavedCatalog loaded = Load(JsonWrite(broken));
  EXPECT_EQ(loaded.feed->revision, 1);
  EXPECT_EQ(ReadText(Main(), 4 << 20), first);
  EXPECT_FALSE(FileExists(Main() + ".previous"));
}

TEST_F(SavedCatalogTest, WithoutASavedFeedTheShippedOneIsMergedAndNothingIsWritten) {
  SavedCatalog shipped = Load(second);
  EXPECT_EQ(shipped.message, "Spielkatalog · in der App enthalten");
  EXPECT_EQ(shipped.feed->revision, 2);
  EXPECT_FALSE(FileExists(Main()));
  // Finds no feed because the Load before it used the shipped text without saving it.
  SavedCatalog none = Load(std::nullopt);
  EXPECT_FALSE(none.feed);
  EXPECT_EQ(none.catalog.songs.size(), embedded.songs.size());
}

}  // namespace
}  // namespace tiko

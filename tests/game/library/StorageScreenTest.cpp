// Offline storage on the real headless game: sizes of a song's package folders, the storage page,
// the confirmation page and removal, which deletes package files only.

#include <gtest/gtest.h>

#include "base/Log.h"
#include "engine/scene/Object.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/library/LibraryGame.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

// Drives a booted game and compares what the storage pages show with what lies on disk. Apart from
// the formatting test, the tests put a song into some state by installing, writing files,
// throttling a download or loading another feed, then open the page or call the removal directly.
// Rows are read back through their text components, while shellPage and storageMessage tell where
// the game went and why. FolderSize adds up the files itself, so OfflineBytes is checked against a
// second count.
std::int64_t FolderSize(const std::string& folder) {
  std::int64_t bytes = 0;
  for (const std::string& name : ListFiles(folder))
    bytes += static_cast<std::int64_t>(FileLength(JoinPath(folder, name)));
  return bytes;
}

class StorageScreenTest : public LibraryGame {
 protected:
  engine::Object* Row(const std::string& title) { return Find(title); }
  // The state is found by position, as the second text under the row. A missing row gives "(no
  // row)" and a row with fewer than two texts gives an empty string, so a failed comparison tells
  // the two apart.
  std::string RowState(const std::string& title) {
    engine::Object* row = Row(title);
    if (row == nullptr) return "(no row)";
    auto texts = row->GetComponentsInChildren<engine::Text>(true);
    return texts.size() > 1 ? texts[1]->GetText() : "";
  }
  // A missing row also gives false, so expecting false means something only beside a check that
  // the row exists, such as a RowState comparison.
  bool RowHasButton(const std::string& title, const std::string& caption) {
    engine::Object* row = Row(title);
    if (row == nullptr) return false;
    for (auto* text : row->GetComponentsInChildren<engine::Text>(true))
      if (text->GetText() == caption) return true;
    return false;
  }
  // Scrolls the page's list until the object's centre lies inside the list's area.
  void ScrollTo(engine::Object& object) {
    engine::RectTransform& area = *engine::RectTransform::Of(game->shellScroll->Owner());
    // Steps of 0.02 from 1 down to 0 make about fifty stops, each with two frames to let the list
    // settle before the centre is tested.
    for (float position = 1; position >= 0; position -= 0.02f) {
      game->shellScroll->SetVerticalNormalizedPosition(position);
      Frame(2);
      if (area.ContainsScreenPoint(Centre(object))) return;
    }
    // This failure is not fatal: the caller carries on with its tap.
    ADD_FAILURE() << object.Name() << " never came into view";
  }
  void Shot(const std::string& name) {
    // Frames are drawn only around the capture; the interval of a million afterwards keeps the
    // rest of the test practically free of rendering.
    app->SetRenderFrameInterval(1);
    Frame(30);
    Screenshot(name);
    app->SetRenderFrameInterval(1000000);
  }
};

TEST_F(StorageScreenTest, MegabytesUseTheGermanDecimalComma) {
  // A megabyte is 1024 × 1024 = 1,048,576 bytes here: 1,572,864 / 1,048,576 = 1.5, and 104,857,600
  // is exactly 100 of them.
  EXPECT_EQ(TikoGame::Megabytes(1'572'864), "1,5 MB");
  EXPECT_EQ(TikoGame::Megabytes(0), "0,0 MB");
  EXPECT_EQ(TikoGame::Megabytes(104'857'600), "100,0 MB");
}

TEST_F(StorageScreenTest, ADownloadedSongIsListedWithItsSizeAndRemovedAfterConfirmation) {
  Boot();
  const Song song = *CatalogSong("lumo-tares");
  EXPECT_EQ(game->OfflineBytes(song), 0);
  InstallNow(song);
  // Counted before the removal and compared after it, to show that deleting a package leaves the
  // play records alone.
  const std::size_t records = game->profile->records.size();
  const std::int64_t bytes = FolderSize(Songs("lumo-tares-r1"));
  EXPECT_EQ(game->OfflineBytes(song), bytes);

  game->StorageScreen();
  Frame(3);
  EXPECT_EQ(game->shellPage, "storage");
  EXPECT_EQ(RowState("Lumo Tares"), TikoGame::Megabytes(bytes) + " · offline gespeichert");
  EXPECT_TRUE(RowHasButton("Lumo Tares", "Vom Gerät entfernen …"));
  EXPECT_EQ(RowState("Fenra Mol"), "Noch nicht auf diesem Gerät");
  EXPECT_NE(Find("Offline overview"), nullptr);
  Shot("storage.png");

  ScrollTo(*Find("Vom Gerät entfernen …"));
  Tap(*Find("Vom Gerät entfernen …"));
  EXPECT_EQ(game->shellPage, "remove-song");
  Shot("remove-song.png");
  Tap(*Find("Confirm offline removal"));
  EXPECT_EQ(game->shellPage, "storage");
  EXPECT_EQ(game->storageMessage, "Lumo Tares entfernt · dein Fortschritt bleibt erhalten.");
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1")));
  // Removal has to clear the entry in memory as well as the folder. The row below then shows the
  // not-downloaded text without the test opening the page again.
  EXPECT_EQ(game->installedSongs.count("lumo-tares"), 0u);
  EXPECT_EQ(game->profile->records.size(), records);
  EXPECT_EQ(RowState("Lumo Tares"), "Noch nicht auf diesem Gerät");
  EXPECT_FALSE(game->SongReady(song));
}

TEST_F(StorageScreenTest, AnInterruptedDownloadCountsAndIsRemoved) {
  Boot();
  const Song song = *CatalogSong("lumo-tares");
  const std::string partial = Songs("lumo-tares-r1.partial");
  CreateFolders(partial);
  // Only the length matters: a thousand 'x' are no valid JSON, yet they count as 1000 bytes.
  WriteText(JoinPath(partial, "easy.json"), std::string(1000, 'x'));
  EXPECT_EQ(game->OfflineBytes(song), 1000);
  game->StorageScreen();
  Frame(3);
  EXPECT_TRUE(RowHasButton("Lumo Tares", "Vom Gerät entfernen …"));
  game->RemoveOfflineSong(song);
  EXPECT_FALSE(FolderExists(partial));
  EXPECT_EQ(game->OfflineBytes(song), 0);
}

TEST_F(StorageScreenTest, AChartsOnlyPackageIsBuiltInMusicWithoutRemoval) {
  Boot();
  ScriptFeed(FeedText(kSecondFeedFile));
  Refresh();
  game->StorageScreen();
  Frame(3);
  EXPECT_EQ(RowState("Orlen Vase"), "Eingebaute Musik · immer verfügbar");
  EXPECT_FALSE(RowHasButton("Orlen Vase", "Vom Gerät entfernen …"));
}

TEST_F(StorageScreenTest, RemovalWaitsForAPausedDownload) {
  Boot();
  const Song song = *CatalogSong("lumo-tares");
  // Throttled so that the install is still running when removal is requested; at full speed it
  // could finish first and nothing would be refused.
  server->SetFault(std::string(kSongsPath) + "lumo-tares-r1/", {.bytesPerSecond = 200'000});
  game->StartRoutine(game->packages->Install(song, {}, std::nullopt));
  ASSERT_TRUE(Until([&] { return game->OfflineBytes(song) > 0; }));
  game->ConfirmRemoveSong(song);
  Frame(3);
  // The test never opened the storage page itself, so the refused request is what leads there.
  EXPECT_EQ(game->shellPage, "storage");
  EXPECT_EQ(game->storageMessage, "Bitte zuerst den Download pausieren.");
  ASSERT_NE(Find("Active download"), nullptr);
  Frame(30);  // the rows have revealed themselves
  Tap(*Find("Download pausieren · Teile behalten"));
  // The pause takes effect over some frames. Asking again while Busy is still set could be refused
  // like the first time.
  ASSERT_TRUE(Until([&] { return !game->packages->Busy; }));
  EXPECT_EQ(game->storageMessage, "Download pausiert. Mit Alle laden oder beim Song kannst du fortsetzen.");
  EXPECT_TRUE(game->batchCancelRequested);
  game->ConfirmRemoveSong(song);
  Frame(3);
  EXPECT_EQ(game->shellPage, "remove-song");
}

TEST_F(StorageScreenTest, AForeignFileKeepsEveryFolderAndAsksToRetry) {
  Boot();
  const Song song = *CatalogSong("lumo-tares");
  InstallNow(song);
  WriteText(JoinPath(Songs("lumo-tares-r1"), "notes.txt"), "mine");
  LogCapture log;
  game->RemoveOfflineSong(song);
  EXPECT_EQ(game->storageMessage, "Der Song konnte nicht vollständig entfernt werden. Bitte erneut versuchen.");
  // The surviving backing.ogg shows that the foreign file stops the removal before this package
  // file is deleted.
  EXPECT_TRUE(FileExists(JoinPath(Songs("lumo-tares-r1"), "backing.ogg")));
  EXPECT_TRUE(log.Contains("Offline removal: IoError"));
}

}  // namespace
}  // namespace tiko::test

// Song access on a real game and profile: which songs are open, the chapter goals, the difficulty
// a start may play, the home caption, the song gate, and the ten steps of a start request.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "base/Log.h"
#include "engine/ui/RectTransform.h"
#include "game/TourSong.h"
#include "game/library/LibraryGame.h"

namespace tiko::test {
namespace {

Song Made(const std::string& id, int chapter, int unlockLevel) { return TourSong(id, chapter, unlockLevel); }

class SongAccessTest : public LibraryGame {
 protected:
  void SetUp() override {
    Boot();
    // A small tour: the three starters and nakvedo, four songs of chapter 2, one of 3, one of 4.
    game->catalog.songs = {Made("ketra-lom", 1, 0), Made("vind-rost", 0, 0), Made("samo-tirel-eng", 1, 0),
                           Made("nakvedo", 1, 0),   Made("zwei-a", 2, 3),    Made("zwei-b", 2, 3),
                           Made("zwei-c", 2, 3),    Made("zwei-d", 2, 3),    Made("drei-a", 3, 50),
                           Made("vier-a", 4, 18)};
    game->profile->records.clear();
    game->profile->openedSongs.clear();
    game->profile->xp = 0;
    game->songIndex = 0;
  }
  const Song& At(const std::string& id) { return game->catalog.songs[game->CatalogIndexOf(id)]; }
  int Saves() const { return saves.load(); }
  void CountSaves() {
    game->profile->ObserveSaves([this](AtomicWriteStep step) {
      if (step == AtomicWriteStep::Replaced) ++saves;
    });
  }
  std::atomic<int> saves = 0;
};

TEST_F(SongAccessTest, StartersAreOpenAndNakvedoOpensAtExactlyThreeClears) {
  EXPECT_TRUE(game->SongOpen(At("vind-rost")));
  struct Case {
    int clears;
    bool open;
  } cases[] = {{0, false}, {2, false}, {3, true}};
  for (const Case& c : cases) {
    game->profile->records.clear();
    for (int i = 0; i < c.clears; ++i) Best(std::string(TikoProfile::StarterSongs[i]), 1, 55);
    EXPECT_EQ(game->SongOpen(At("nakvedo")), c.open) << c.clears << " clears";
  }
}

TEST_F(SongAccessTest, LevelAndChapterOpenASongOnceAndSaveOnce) {
  CountSaves();
  struct Case {
    const char* name;
    int clears, level;
    bool open;
  } cases[] = {{"chapter 2 not progressed", 2, 5, false}, {"level too low", 3, 2, false}, {"both met", 3, 3, true}};
  for (const Case& c : cases) {
    game->profile->records.clear();
    for (int i = 0; i < c.clears; ++i) Best(std::string(TikoProfile::StarterSongs[i]), 0, 60);
    Level(c.level);
    EXPECT_EQ(game->SongOpen(At("zwei-a")), c.open) << c.name;
  }
  TikoProfile::FinishSaves();
  EXPECT_EQ(Saves(), 1);
  EXPECT_EQ(game->profile->openedSongs, std::vector<std::string>{"zwei-a"});
  // Unlocks only grow: with the level gone the song stays open, and nothing is saved again.
  Level(1);
  game->profile->records.clear();
  EXPECT_TRUE(game->SongOpen(At("zwei-a")));
  TikoProfile::FinishSaves();
  EXPECT_EQ(Saves(), 1);
}

TEST_F(SongAccessTest, AFailingSaveKeepsTheSongOpenAndWarns) {
  ClearStarters();
  Level(3);
  // A folder where the save writes its next copy: the write fails.
  std::filesystem::create_directories(game->profile->PathName() + ".next");
  LogCapture log;
  EXPECT_TRUE(game->SongOpen(At("zwei-b")));
  EXPECT_TRUE(log.Contains("Einstellungen nicht gespeichert: "));
  EXPECT_TRUE(game->SongOpen(At("zwei-b")));
  std::filesystem::remove_all(game->profile->PathName() + ".next");
}

TEST_F(SongAccessTest, AvailableDifficultyStepsDownToWhatTheProfileAllows) {
  Song plain = At("ketra-lom");
  Song extreme = plain;
  extreme.packageRevision = "r1";
  extreme.extremeChartRevision = extreme.fullExtremeChartRevision = "x1";
  struct Case {
    const char* name;
    const Song* song;
    double easy, normal;
    int hardMedal, requested, expected;
  } cases[] = {
      {"nothing earned", &plain, 0, 0, 0, 2, 0},
      {"normal only", &plain, 80, 0, 0, 2, 1},
      {"hard open", &plain, 80, 90, 0, 2, 2},
      {"extreme on a song without extreme charts", &plain, 80, 90, 4, 3, 2},
      {"extreme earned", &extreme, 80, 90, 4, 3, 3},
      {"extreme not earned", &extreme, 80, 90, 3, 3, 2},
      {"zero requested", &plain, 80, 90, 0, 0, 0},
      {"negative requested", &plain, 80, 90, 0, -1, 0},
  };
  for (const Case& c : cases) {
    game->profile->records.clear();
    Best(plain.id, 0, c.easy);
    Best(plain.id, 1, c.normal);
    if (c.hardMedal > 0) {
      Best(plain.id, 2, 95);
      game->profile->records.back().medal = c.hardMedal;
    }
    EXPECT_EQ(game->AvailableDifficulty(*c.song, c.requested), c.expected) << c.name;
  }
}

TEST_F(SongAccessTest, NextPlayableSongWrapsAndNeverNamesTheSelectedOne) {
  struct Case {
    const char* selected;
    int expected;
  } cases[] = {{"ketra-lom", 1}, {"samo-tirel-eng", 0}, {"vier-a", 0}, {"vind-rost", 2}};
  for (const Case& c : cases) {
    Select(c.selected);
    EXPECT_EQ(game->NextPlayableSongIndex(), c.expected) << c.selected;
  }
  game->catalog.songs = {Made("ketra-lom", 1, 0), Made("drei-a", 3, 50)};
  Select("ketra-lom");
  EXPECT_EQ(game->NextPlayableSongIndex(), -1);
}

TEST_F(SongAccessTest, ChapterGoalIndexNamesTheSongThatOpensTheTarget) {
  // Below three clears: the first open starter under 50 %.
  Best("ketra-lom", 0, 70);
  EXPECT_EQ(game->ChapterGoalIndex(At("drei-a")), game->CatalogIndexOf("vind-rost"));
  // Starters cleared, chapter 2 open by level: its first song under 60 %.
  ClearStarters();
  Level(3);
  Best("zwei-a", 1, 65);
  EXPECT_EQ(game->ChapterGoalIndex(At("drei-a")), game->CatalogIndexOf("zwei-b"));
  // A chapter-2 target looks at no chapter before its own: the open song with the lowest best.
  EXPECT_EQ(game->ChapterGoalIndex(At("zwei-c")), game->CatalogIndexOf("nakvedo"));
  // Nothing open at all: none.
  game->catalog.songs = {Made("drei-a", 3, 50)};
  EXPECT_EQ(game->ChapterGoalIndex(At("drei-a")), -1);
}

TEST_F(SongAccessTest, HeroActionLabelNamesTheMainAction) {
  game->profile->arcadeMode = false;
  EXPECT_EQ(game->HeroActionLabel(At("ketra-lom")), "Jetzt in Arcade freispielen");
  game->profile->arcadeMode = true;
  game->difficulty = 0;
  EXPECT_EQ(game->HeroActionLabel(At("ketra-lom")), "SPIELEN");
  game->difficulty = 2;
  Best("ketra-lom", 0, 80);
  EXPECT_EQ(game->HeroActionLabel(At("ketra-lom")), "Jetzt auf Normal freispielen");
  EXPECT_EQ(game->HeroActionLabel(At("drei-a")), "Gesperrt · Ziel: Titel vind-rost  ›");
  game->catalog.songs = {Made("drei-a", 3, 50)};
  EXPECT_EQ(game->HeroActionLabel(At("drei-a")), "Gesperrt · Freischaltung ansehen");
  UseFeedCatalog();
  game->profile->openedSongs.push_back("fenra-mol");
  game->difficulty = 0;
  EXPECT_EQ(game->HeroActionLabel(At("fenra-mol")), "Song herunterladen");
}

TEST_F(SongAccessTest, TheGateBarOfALevelFiftySongIsHalfFilledAtHalfTheGoalsAndHalfTheLevel) {
  ClearStarters();
  Level(25);
  Best("zwei-a", 0, 61);
  Best("zwei-b", 1, 75);
  EXPECT_DOUBLE_EQ(game->GateProgress(At("drei-a")), 0.5);
  EXPECT_EQ(game->GateProgressText(At("drei-a")), "Kapitel 02: 2 / 4 Ziele  ·  Dein Level: 25 / 50");
  Select("drei-a");
  game->StartCatalogSong(game->songIndex);
  Frame(2);
  EXPECT_EQ(game->shellPage, "songgate");
  engine::Object* fill = Find("Gate progress fill");
  ASSERT_NE(fill, nullptr);
  EXPECT_FLOAT_EQ(engine::RectTransform::Of(*fill)->AnchorMax().x, 0.5f);
  EXPECT_EQ(game->profile->selectedSong, "drei-a");
  app->SetRenderFrameInterval(1);
  Frame(2);
  Screenshot("song-gate.png");
  // The goal button selects the goal song and opens home.
  Tap(*Find("Select chapter goal song"));
  EXPECT_EQ(game->shellPage, "home");
  EXPECT_EQ(game->catalog.songs[game->songIndex].id, "zwei-c");
}

TEST_F(SongAccessTest, TheUnlockCaptionNamesThePreviousChapterAndTheLevel) {
  EXPECT_EQ(game->SongGoal(At("vier-a")), "Kapitel 03 und Level 18 öffnen diesen Song");
  EXPECT_EQ(game->SongGoal(At("nakvedo")), "Drei Startziele öffnen Nakvedo");
  EXPECT_EQ(game->SongGoal(Made("eins", 1, 9)), "Kapitel 00 und Level 9 öffnen diesen Song");
  struct Case {
    int chapter;
    bool progressed;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {5, false}};
  ClearStarters();
  for (const Case& c : cases) EXPECT_EQ(game->ChapterProgressed(c.chapter), c.progressed) << c.chapter;
}

class StartRequestTest : public LibraryGame {
 protected:
  void SetUp() override { BootWithOpenFeedSongs(); }
};

TEST_F(StartRequestTest, StepsOneToTenDecideBetweenResultSaveIgnoreGateStartAndDownload) {
  Select("ketra-lom");
  // 1: extreme on a song without extreme charts becomes hard (and then what is allowed).
  game->difficulty = 3;
  game->resultSavePending = true;
  game->RequestSelectedStart(false, false);
  EXPECT_EQ(game->difficulty, 2);
  // 2: a waiting result save diverts to its page.
  EXPECT_EQ(game->shellPage, "result-save");
  EXPECT_FALSE(game->preparing);
  game->resultSavePending = false;
  // 3: a pending download-then-start swallows the request.
  game->launchPending = true;
  game->RequestSelectedStart(false, false);
  EXPECT_FALSE(game->preparing);
  game->launchPending = false;
  // 5: a locked song shows the gate and remembers the choice.
  Select("isko-varn");
  game->RequestSelectedStart(false, false);
  EXPECT_EQ(game->shellPage, "songgate");
  EXPECT_EQ(game->profile->selectedSong, "isko-varn");
  // 6, 7, 9: the full song not earned switches to arcade, the difficulty steps down, the start runs.
  Select("ketra-lom");
  game->profile->arcadeMode = false;
  game->difficulty = 2;
  game->RequestSelectedStart(false, false);
  EXPECT_TRUE(game->profile->arcadeMode);
  EXPECT_EQ(game->difficulty, 0);
  EXPECT_EQ(game->profile->selectedDifficulty, 0);
  EXPECT_TRUE(game->preparing || game->playing);
  EXPECT_FALSE(game->launchPending);
  ASSERT_TRUE(RunUntil([&] { return game->playing; }, 900)) << game->errorMessage;
  game->StopGameplay();
  game->MainMenu();
  Frame(2);
  // 10: a song that is not on the device hands over to the download-then-start.
  Select("fenra-mol");
  std::int32_t token = game->launchToken;
  game->RequestSelectedStart(false, false);
  EXPECT_TRUE(game->launchPending);
  EXPECT_EQ(game->launchId, std::optional<std::string>("fenra-mol"));
  EXPECT_EQ(game->launchToken, token + 1);
  game->CancelPendingLaunch();
}

TEST_F(StartRequestTest, TrainingKeepsTheFullSongChoice) {
  Select("ketra-lom");
  game->profile->arcadeMode = false;
  game->RequestSelectedStart(true, false);
  EXPECT_FALSE(game->profile->arcadeMode);
}

TEST_F(StartRequestTest, AnInstalledEarlierRevisionStartsAtOnceOnlyWithIdenticalStems) {
  Select("lumo-tares");
  Song current = game->catalog.songs[game->songIndex];
  Song earlier = current;
  earlier.packageRevision = "lumo-tares-r0";
  earlier.packageBase = current.packageBase;
  // Install the current revision's files under the earlier revision's name: a ready older install.
  game->StartRoutine(game->packages->Install(current, {}, std::nullopt));
  ASSERT_TRUE(RunUntil([&] { return !game->packages->Busy; }, 20000));
  ASSERT_TRUE(game->packages->Ready(current));
  std::filesystem::rename(game->packages->Folder(current), game->packages->Folder(earlier));
  game->packages->checkedPackages.clear();
  ASSERT_TRUE(game->packages->Ready(earlier));
  ASSERT_FALSE(game->packages->Ready(current));
  game->installedSongs[earlier.id] = earlier;
  EXPECT_TRUE(game->StartsAtOnce(current));
  game->RequestSelectedStart(false, false);
  EXPECT_FALSE(game->launchPending) << "identical stems start at once";
  game->preparing = false;
  ++game->prepareToken;
  // Other stems in the catalog's record: the start downloads first.
  for (PackageFile& file : *game->catalog.songs[game->songIndex].packageFiles)
    if (file.name == "backing.ogg") file.sha256 = std::string(64, 'a');
  game->MainMenu();
  game->RequestSelectedStart(false, false);
  EXPECT_TRUE(game->launchPending) << "other stems download first";
  game->CancelPendingLaunch();
}

}  // namespace
}  // namespace tiko::test

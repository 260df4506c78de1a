// The tour on the booted game: the chapter rules on small made-up catalogs, the chapter list with
// its capped goal counts, the detail page's song order and lines, and the boss stage switch.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/Files.h"
#include "engine/ui/Selectable.h"
#include "game/TourSong.h"
#include "game/results/PageTest.h"
#include "profile/TikoChapterMastery.h"

namespace tiko {
namespace {

// Builds small catalogs song by song and checks what the tour derives from them: chapter count,
// open state, unlock range, song order and goal counts. A page test boots first, swaps the catalog
// in with Tour, adds records if it needs them and only then opens a page, since the page is built
// from the state at that moment. SongRows reads the open detail page back. The first test leaves
// the demo catalog in place to show that its pages build too.
Song Made(const std::string& id, int chapter, int unlockLevel) { return test::TourSong(id, chapter, unlockLevel); }

class ChapterTour : public test::PageTest {
 protected:
  // Clears records and opened songs along with the catalog, so progress can only come from what a
  // test adds afterwards. Call it after Boot, which creates the game.
  void Tour(std::vector<Song> songs) {
    game->catalog.songs = std::move(songs);
    game->profile->records.clear();
    game->profile->openedSongs.clear();
  }
  // Which rows of the detail list are songs, in list order.
  std::vector<std::string> SongRows() {
    std::vector<std::string> rows;
    // The list is found as the parent of the mastery card, so the detail page must be open. Only
    // direct children are read; the status text inside a row starts with the same words and would
    // otherwise pass for a song.
    engine::Object* list = Find("Kapitel-Meisterschaft " + std::to_string(game->listChapter))->Parent();
    for (engine::Object* row : list->Children())
      if (row->Name().starts_with("Chapter song ")) rows.push_back(row->Name().substr(13));
    return rows;
  }
};

TEST_F(ChapterTour, EveryTourPageBuildsOnTheDemoCatalog) {
  Boot();
  game->ChapterScreen();
  Frame(2);
  ASSERT_EQ(game->ChapterCount(), 3);
  // All cards are looked up before the next loop, whose first step leaves the list page.
  for (int k = 1; k <= game->ChapterCount(); ++k) EXPECT_NE(Find("Kapitel " + std::to_string(k)), nullptr) << k;
  for (int k = 1; k <= game->ChapterCount(); ++k) {
    game->ChapterDetail(k);
    Frame(2);
    EXPECT_EQ(game->shellPage, "chapter");
    EXPECT_EQ(SongRows().size(), static_cast<std::size_t>(game->ChapterSongCount(k))) << k;
  }
}

TEST_F(ChapterTour, TheCountFollowsTheHighestChapterUpToSix) {
  Boot();
  struct Case {
    std::vector<int> chapters;
    int count;
  };
  // The highest chapter counts, not the number of different ones. No songs still give one chapter,
  // and a song in chapter 9 is capped to 6.
  for (const Case& c : std::vector<Case>{{{0, 1, 0}, 1}, {{}, 1}, {{1, 2, 3}, 3}, {{1, 9, 4}, 6}}) {
    Catalog catalog;
    for (int chapter : c.chapters) catalog.songs.push_back(Made("s" + std::to_string(chapter), chapter, 0));
    EXPECT_EQ(TikoGame::ChapterCount(catalog), c.count) << c.chapters.size();
  }
}

TEST_F(ChapterTour, OneOpenSongOpensItsChapterWithoutProgress) {
  Boot();
  Tour({Made("ketra-lom", 1, 0), Made("zwei-a", 2, 3), Made("zwei-b", 2, 3), Made("drei-a", 3, 9)});
  EXPECT_FALSE(game->ChapterProgressed(2));
  EXPECT_FALSE(game->ChapterOpen(2));
  // Opening one song by hand opens its chapter, although no progress was made and the chapter's
  // other song stays closed.
  game->profile->openedSongs.push_back("zwei-b");
  EXPECT_FALSE(game->ChapterProgressed(2));
  EXPECT_TRUE(game->ChapterOpen(2));
  EXPECT_FALSE(game->ChapterOpen(3));
}

TEST_F(ChapterTour, TheUnlockRangeNamesTheLevelsOfAChapter) {
  Boot();
  // Start songs with level 0 do not widen the range: chapter 3 holds 8, 14 and 0 and reads 8–14.
  // Chapter 4 has only a start song and chapter 5 no song at all, and both give the start text.
  Tour({Made("a", 2, 8), Made("b", 2, 8), Made("c", 3, 8), Made("d", 3, 14), Made("e", 4, 0), Made("f", 3, 0)});
  EXPECT_EQ(game->ChapterUnlockRange(2), "Ab Level 8");
  EXPECT_EQ(game->ChapterUnlockRange(3), "Level 8–14");
  EXPECT_EQ(game->ChapterUnlockRange(4), "Deine Startsongs");
  EXPECT_EQ(game->ChapterUnlockRange(5), "Deine Startsongs");
}

TEST_F(ChapterTour, SongsRunByUnlockLevelThenCatalogOrder) {
  Boot();
  // The song listed early with level 12 must move to the end, while the two with level 5 keep
  // their catalog order.
  Tour({Made("ketra-lom", 1, 0), Made("late", 2, 12), Made("first", 2, 0), Made("mid-a", 2, 5), Made("mid-b", 2, 5)});
  game->ChapterDetail(2);
  Frame(3);
  EXPECT_EQ(SongRows(), (std::vector<std::string>{"first", "mid-a", "mid-b", "late"}));
}

TEST_F(ChapterTour, AnEmptyChapterShowsNoGoalsAndNoCrown) {
  Boot();
  // Chapter 2 has no song, but chapter 3 does, so the list still has a card for the gap.
  Tour({Made("ketra-lom", 1, 0), Made("drei-a", 3, 9)});
  game->ChapterScreen();
  Frame(3);
  engine::Object* card = Find("Kapitel 2");
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(TextOn("Chapter goal line").starts_with("0 / 3 Etappen-Ziele")) << "chapter 1 comes first";
  std::string line = FindBelow(*card, "Chapter goal line")->GetComponent<engine::Text>()->GetText();
  EXPECT_TRUE(line.starts_with("0 / 0 Etappen-Ziele (+")) << line;
  auto* fill = engine::RectTransform::Of(*FindBelow(*card, "Geschafft"));
  // The bar's width is the distance between its anchors. A share of 0 out of 0 has to come out as
  // 0; a NaN would fail this comparison.
  EXPECT_FLOAT_EQ(fill->AnchorMax().x - fill->AnchorMin().x, 0);
  for (engine::Text* text : card->GetComponentsInChildren<engine::Text>(true))
    EXPECT_EQ(text->GetText().find("★"), std::string::npos) << text->GetText();
  Frame(60);
  Screenshot("tour-list.png");
}

TEST_F(ChapterTour, TheListCapsTheGoalCountAndTheHeaderDoesNot) {
  Boot();
  std::vector<Song> songs{Made("ketra-lom", 1, 0), Made("vind-rost", 1, 0), Made("samo-tirel-eng", 1, 0)};
  for (int i = 0; i < 6; ++i) songs.push_back(Made("zwei-" + std::to_string(i), 2, 3));
  Tour(songs);
  // Five of the six songs get a record while the chapter asks for four goals. The list therefore
  // stops at 4 / 4 and the header shows 5 / 4.
  for (int i = 0; i < 5; ++i) AddRecord("zwei-" + std::to_string(i), "normal", false, 1000, 61, 1);
  game->ChapterScreen();
  Frame(3);
  std::string line = FindBelow(*Find("Kapitel 2"), "Chapter goal line")->GetComponent<engine::Text>()->GetText();
  EXPECT_TRUE(line.starts_with("4 / 4 Etappen-Ziele")) << line;
  game->ChapterDetail(2);
  Frame(3);
  EXPECT_TRUE(AnyText("KAPITEL 02 · 5 / 4 ZIELE"));
}

TEST_F(ChapterTour, TheBossStageTurnsActiveAfterOnePressAndIsSaved) {
  Boot();
  Tour({Made("ketra-lom", 1, 0), Made("zwei-a", 2, 0), Made("zwei-b", 2, 0)});
  // Both songs of the chapter need a strong record here; together they crown the chapter and offer
  // the boss stage.
  AddRecord("zwei-a", "normal", false, 1000, 95, 3);
  AddRecord("zwei-b", "hard", false, 1000, 97, 4);
  const StageTheme& boss = TikoChapterMastery::ForChapter(2).BossTheme;
  game->ChapterDetail(2);
  Frame(3);
  std::string name = "Activate boss stage " + boss.Id;
  EXPECT_EQ(TextOn(name), "★ Boss-Bühne aktivieren: " + boss.Name);
  std::atomic<int> saves = 0;
  // Counts only the step that replaces the file, so one save adds one however many steps it
  // reports. The counter is atomic, so the observer may run on another thread.
  game->profile->ObserveSaves([&](AtomicWriteStep step) { saves += step == AtomicWriteStep::Replaced; });
  Tap(*Find(name));
  // The label changes with the press itself, as no frame runs in between.
  EXPECT_EQ(TextOn(name), "✓ Boss-Bühne aktiv: " + boss.Name);
  EXPECT_EQ(game->profile->stageTheme, boss.Id);
  EXPECT_EQ(game->profile->equippedStageTheme, boss.Id);
  // The press sets two profile fields but stores them in a single save.
  EXPECT_EQ(saves.load(), 1);
  EXPECT_EQ(Find("Preview chapter boss stage " + boss.Id), nullptr) << "a crowned chapter has no preview";
  Frame(60);
  Screenshot("tour-detail.png");
}

TEST_F(ChapterTour, AClearedSongShowsItsBestInTheDeviceCulture) {
  struct Case {
    std::string culture, status;
  };
  for (const Case& c :
       std::vector<Case>{{"de-DE", "GESCHAFFT · 50,0 % · SILBER"}, {"iv", "GESCHAFFT · 50.0 % · SILBER"}}) {
    // The culture is a start option, so each case boots its own game and tears it down at the end
    // of the loop.
    Boot({"--culture", c.culture});
    Tour({Made("ketra-lom", 1, 0)});
    AddRecord("ketra-lom", "easy", false, 1000, 50, 2);
    game->ChapterDetail(1);
    Frame(3);
    EXPECT_EQ(TextOn("Chapter song status"), c.status) << c.culture;
    TearDown();
  }
}

TEST_F(ChapterTour, AChapterBeyondTheTitlesOpensTheLastOne) {
  Boot();
  Tour({Made("ketra-lom", 1, 0), Made("weit", 9, 40)});
  game->ChapterDetail(9);
  Frame(3);
  // Chapter 9 is shown as the last titled chapter, 6. The song itself keeps its number, which is
  // why the list below is empty.
  EXPECT_EQ(game->listChapter, 6);
  EXPECT_EQ(TextOn("Shell page title"), "Korrafen");
  EXPECT_EQ(SongRows(), std::vector<std::string>{}) << "a chapter-9 song counts as chapter 9, not 6";
  // Below the range it works the same way: 0 opens the first chapter.
  game->ChapterDetail(0);
  Frame(2);
  EXPECT_EQ(TextOn("Shell page title"), "Drelmar");
}

}  // namespace
}  // namespace tiko

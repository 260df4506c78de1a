// The progress page on the booted game: the level card, the four tabs, the record lines of the
// songs, the history page and the wide two-column layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/progression/Progression.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/results/PageTest.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

// Sets up profile and run data directly on the booted game, builds a progress page from it and
// reads the result back through named objects and visible texts. A test boots first, then writes
// the profile, then calls Open, because the checks expect the values set just before the page was
// built. Record skips the page and asks the game for a song's record line; the second text comes
// back through its context argument. The expected strings are the German display texts, so decimal
// commas, thousands dots and singular forms are part of what is checked.
class ProgressPage : public test::PageTest {
 protected:
  // The tab is set before ProgressScreen so that the page is built for it, and the frames after it
  // let the new page settle before anything is looked up.
  void Open(int tab) {
    game->progressTab = tab;
    game->ProgressScreen();
    Frame(3);
  }
  std::string Record(const Song& song, std::string& context) { return game->SongCardRecord(song, context); }
};

TEST_F(ProgressPage, OverviewCountsTheStreakDaysInGerman) {
  Boot();
  struct Case {
    int days;
    std::string title;
  };
  // One day takes the singular "Tag", while zero and two take "Tage". Each round opens the page
  // again after changing the days.
  for (const Case& c : std::vector<Case>{{0, "0 Tage im Flow  ›"}, {1, "1 Tag im Flow  ›"}, {2, "2 Tage im Flow  ›"}}) {
    game->profile->streakDays = c.days;
    Open(0);
    // Only the beginning is compared, since more text may follow the title on the same object. The
    // marker for a missing object would fail here too.
    EXPECT_EQ(TextOn("Progress streak").substr(0, c.title.size()), c.title) << c.days;
  }
  EXPECT_EQ(game->shellPage, "progress");
  EXPECT_NE(Find("Next playable goal"), nullptr);
  EXPECT_EQ(TextOn("Progress weekly"), "Deine Woche  ›\n0 / 3 Ziele · bis zu 60 V und 300 XP");
  Frame(90);
  Screenshot("progress-overview.png");
}

TEST_F(ProgressPage, LevelCardStartsEmptyAtALevelStartAndIsFullAtTheTop) {
  Boot();
  game->profile->xp = Progression::LevelStart(3);
  Open(0);
  // The bar counts inside the level: with XP exactly at the start of level 3 it reads 0 out of the
  // distance to level 4, not the total XP.
  int span = Progression::LevelStart(4) - Progression::LevelStart(3);
  EXPECT_TRUE(AnyText("0 / " + std::to_string(span) + " XP"));
  EXPECT_FLOAT_EQ(FillWidth("XP progress"), 0);
  EXPECT_TRUE(AnyText("Als Nächstes: " + TikoStageThemes::NextReward(3)));
  // At level 1000 there is no next level to measure against, so the bar is expected full and the
  // reward line repeats the top-level text.
  game->profile->xp = Progression::LevelStart(1000);
  Open(0);
  EXPECT_TRUE(AnyText("Level 1000"));
  EXPECT_TRUE(AnyText("Höchstes Level erreicht"));
  EXPECT_TRUE(AnyText("Als Nächstes: Höchstes Level erreicht"));
  EXPECT_FLOAT_EQ(FillWidth("XP progress"), 1);
}

TEST_F(ProgressPage, EveryTabOutsideTheFourShowsTheRecords) {
  Boot();
  // Tab 2 is the records tab; 7 and -1 lie outside the range and must land on the same page
  // instead of an empty one.
  for (int tab : {2, 7, -1}) {
    Open(tab);
    EXPECT_NE(Find("Progress earned details"), nullptr) << tab;
    EXPECT_NE(Find("Mastery " + game->catalog.songs.front().id), nullptr) << tab;
  }
  Frame(90);
  Screenshot("progress-records.png");
}

TEST_F(ProgressPage, TourShowsEveryChapterAndTheShowOnlyWhereOpen) {
  Boot();
  Open(1);
  for (int k = 1; k <= 6; ++k) EXPECT_NE(Find("Tour chapter " + std::to_string(k)), nullptr) << k;
  EXPECT_NE(Find("Tour chapter show 1"), nullptr);
  EXPECT_EQ(Find("Tour chapter show 6"), nullptr);
  // The demo catalog has no chapter 6: zero of zero goals and an empty bar.
  EXPECT_EQ(game->ChapterSongCount(6), 0);
  EXPECT_TRUE(AnyText("Noch gesperrt · 0 / 0 Ziele · 0 / 0 Gold+"));
  Frame(90);
  Screenshot("progress-tour.png");
}

// The records are added step by step to one profile, so each expectation also covers the records
// before it. The line is built from a single record, not from the best values of several.
TEST_F(ProgressPage, RecordLineTakesTheBestCountingRecord) {
  Boot();
  const Song& starter = game->catalog.songs.front();
  std::string context;
  EXPECT_EQ(Record(starter, context), "Noch kein Auftritt");
  EXPECT_EQ(context, "Dein erster Rekord wartet");
  AddRecord(starter.id, "extreme", false, 900000, 99, 4);
  // Score, accuracy and medal are all zero here, and such a record must not turn the song into a
  // played one.
  AddRecord(starter.id, "easy", true, 0, 0, 0);
  EXPECT_EQ(Record(starter, context), "Noch kein Auftritt") << "extreme and empty records do not count";
  // Three records tie on 5000 points and medal 2. The full-song one has the best accuracy, 81.25,
  // and was added first, yet the line shows 80,5 %, so neither accuracy nor order of entry breaks
  // the tie.
  AddRecord(starter.id, "normal", true, 5000, 81.25, 2);
  AddRecord(starter.id, "normal", false, 5000, 80.5, 2);
  AddRecord(starter.id, "hard", false, 5000, 70, 2);
  EXPECT_EQ(Record(starter, context), Progression::MedalName(2) + " · 5.000 Pkt. · 80,5 %");
  EXPECT_EQ(context, "Arcade · Normal") << "a tie keeps the lower difficulty, arcade first";
  // A better medal and score beat the tie rule, even on the harder level and the full song. 97.06
  // is shown rounded to one decimal as 97,1.
  AddRecord(starter.id, "hard", true, 1234567, 97.06, 3);
  EXPECT_EQ(Record(starter, context), Progression::MedalName(3) + " · 1.234.567 Pkt. · 97,1 %");
  EXPECT_EQ(context, "Voller Song · Schwer");
}

TEST_F(ProgressPage, LockedSongsNameWhatOpensThem) {
  Boot();
  struct Case {
    int chapter, level;
    std::string context;
  };
  // The chapter named is the one before the song's own, but not below 1: chapter 3 names 02, while
  // chapters 2 and 1 both name 01. Level 0 switches to the text about the starter songs.
  for (const Case& c : std::vector<Case>{{2, 6, "Ab Level 6 & Kapitel 01"},
                                         {1, 6, "Ab Level 6 & Kapitel 01"},
                                         {3, 9, "Ab Level 9 & Kapitel 02"},
                                         {2, 0, "3 Start-Songs mit 50 % öffnen diesen Song"}}) {
    Song song;
    song.id = "nirgends-offen";
    song.chapter = c.chapter;
    song.unlockLevel = c.level;
    std::string context;
    EXPECT_EQ(Record(song, context), "Gesperrt · Noch nicht freigespielt");
    EXPECT_EQ(context, c.context) << c.chapter << " " << c.level;
  }
}

TEST_F(ProgressPage, HistoryNamesRunsOfSongsGoneFromTheCatalog) {
  Boot();
  TikoRun gone;
  gone.song = "verschwunden";
  gone.title = "Alter Titel";
  // Level 7 is beyond the named levels and is shown as "Extrem". The accuracy 88.25 lies exactly
  // between two decimals and is expected to round up to 88,3.
  gone.difficulty = 7;
  gone.accuracy = 88.25;
  gone.medal = 1;
  gone.xp = 40;
  TikoRun bare = gone;
  // Without a stored title the line falls back to the song id, which is all that is left when the
  // catalog no longer knows the song.
  bare.title.clear();
  bare.difficulty = 1;
  TikoRun radio;
  radio.song = "live-radio";
  radio.title = "Radio";
  // 179 seconds are 2 minutes and 59 seconds, shown as 2:59. The radio run names its V and XP in
  // the second line where the other runs name a medal.
  radio.radioSeconds = 179;
  radio.vEarned = 6;
  radio.accuracy = 90;
  game->profile->runs = {gone, bare, radio};
  game->ProgressHistory();
  Frame(3);
  EXPECT_EQ(game->shellPage, "progress-history");
  EXPECT_TRUE(AnyText("Alter Titel · Extrem"));
  EXPECT_TRUE(AnyText("verschwunden · Normal"));
  EXPECT_TRUE(AnyText("88,3 % · " + Progression::MedalName(1) + " · +40 XP"));
  EXPECT_TRUE(AnyText("Radio · Leicht · 2:59"));
  EXPECT_TRUE(AnyText("90,0 % · +6 V · +0 XP"));
  Frame(90);
  Screenshot("progress-history.png");
}

TEST_F(ProgressPage, WideLayoutKeepsTheScrollPlaceAndShowsTheCareerOffTheOverview) {
  Boot();
  Open(2);
  Frame(2);
  // The place is set away from both ends, so a rebuild that jumps to the top or bottom on the size
  // change would miss 0.4 by far more than the tolerance.
  game->shellScroll->SetVerticalNormalizedPosition(0.4f);
  app->SetWindowSize(480, 270);
  Frame(4);
  EXPECT_NEAR(game->shellScroll->VerticalNormalizedPosition(), 0.4f, 0.01f);
  // Three states are told apart: active in the wide layout off the overview, null on the overview,
  // and present but inactive in portrait. Code that uses progressWish has to check both the
  // pointer and the active flag.
  ASSERT_NE(game->progressWish, nullptr);
  EXPECT_TRUE(game->progressWish->Owner().ActiveSelf());
  Frame(90);
  Screenshot("progress-records-wide.png");
  Open(0);
  EXPECT_EQ(game->progressWish, nullptr) << "the overview puts its goal there";
  Screenshot("progress-overview-wide.png");
  app->SetWindowSize(270, 480);
  Frame(4);
  Open(2);
  ASSERT_NE(game->progressWish, nullptr);
  EXPECT_FALSE(game->progressWish->Owner().ActiveSelf());
}

}  // namespace
}  // namespace tiko

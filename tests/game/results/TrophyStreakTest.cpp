// The trophy and streak pages on the booted game: the vitrine's rank choice and career figures,
// and the streak rescue through the V confirmation, including a save that fails.

#include <gtest/gtest.h>

#include <string>

#include "base/Clock.h"
#include "base/Log.h"
#include "core/progression/BackstageRules.h"
#include "game/results/StudioTestSupport.h"
#include "game/results/TikoAwardStudios.h"

namespace tiko {
namespace {

// Drives the trophy and streak pages of the booted game by writing medals, streak days and V
// straight into the profile, building the page and reading its texts. The rescue tests go further:
// they tap the rescue button, answer the spend sheet and compare the message, the profile in
// memory and in one case the saved file. Pages are built from the profile as it is at that moment,
// so the profile is always changed before the page is opened. Tests that tap or take screenshots
// use the longer boot that waits for the boot screen to go.
class TrophyStreak : public test::StudioGameTest {
 protected:
  // Looks the seal up afresh on each call, because a press may rebuild the page and leave an older
  // pointer dangling. Null means that the object or its component is missing.
  TikoTrophySeal* Trophy() {
    engine::Object* seal = Find("Vitrine 3D Faust");
    return seal != nullptr ? seal->GetComponent<TikoTrophySeal>() : nullptr;
  }
  // Adds a record in memory only, without a save. Here medal 3 stands for gold and 4 for diamond,
  // and the difficulty is part of the key, so one song can have several records.
  void Medal(const std::string& song, const std::string& difficulty, int medal) {
    TikoRecord record;
    record.key = song + ":" + difficulty + ":r1:score-5";
    record.score = 1000;
    record.best_accuracy = 96;
    record.medal = medal;
    game->profile->records.push_back(record);
  }
  // A streak of three days whose last play was the day before yesterday, saved.
  void BrokenStreak(int v) {
    // Takes the day from the profile's own clock, so the gap is right whatever day the tests run
    // on. Going back two days leaves exactly one day without play, the gap that can be rescued.
    DateTime today = game->profile->TimeSource().Now();
    game->profile->streakDays = 3;
    game->profile->lastPlayedDay = BackstageRules::DayKey(today.AddDays(-2));
    game->profile->vBalance = v;
    // Saving now makes the file match the profile in memory, which the failing-save test relies on
    // when it compares bytes.
    game->profile->Save();
    game->StreakScreen();
    Frame(3);
  }
};

TEST_F(TrophyStreak, AFreshProfileShowsTheGoldTrophyAndTheDiamondOnePress) {
  Boot();
  game->TrophyScreen();
  Frame(3);
  EXPECT_TRUE(Find("Trophy 3D vitrine") != nullptr);
  ASSERT_NE(Trophy(), nullptr);
  EXPECT_EQ(Trophy()->Rank(), 3);
  EXPECT_EQ(TextOf("Trophy title"), "GOLD-FAUST\nLEVEL 1");
  Frame(60);
  Screenshot("trophies.png");
  Press("Diamant");
  EXPECT_EQ(game->trophyPreviewRank, 4);
  // Only the displayed trophy changes with the chosen rank; the title below still says level 1.
  EXPECT_EQ(Trophy()->Rank(), 4);
  EXPECT_EQ(TextOf("Trophy title"), "DIAMANT-FAUST\nLEVEL 1");
}

TEST_F(TrophyStreak, TheSummaryCountsMilestonesAndCrowns) {
  Start();
  Frame(3);
  // Cleared before the page is built, so that the expected zeros don't depend on what the profile
  // started with.
  game->profile->achievements.clear();
  game->TrophyScreen();
  Frame(2);
  bool shown = false;
  // Searches all texts of the page by content, since the line is checked without knowing its
  // object's name.
  for (engine::Text* text : game->menu->Owner().GetComponentsInChildren<engine::Text>(true))
    shown |= text->GetText() == "0 / 15 Meilensteine · 0 / 6 Kapitel-Kronen";
  EXPECT_TRUE(shown);
  EXPECT_EQ(TextOf("Career stat 0"), "GEMEISTERT");
}

TEST_F(TrophyStreak, GoldOnEasyAndDiamondOnHardCountOnceEach) {
  Start();
  Frame(3);
  const std::string song = game->catalog.songs.front().id;
  Medal(song, "easy", 3);
  Medal(song, "hard", 4);
  game->TrophyScreen();
  Frame(2);
  // The figure is the last text on the card. `TextOf` would give the first one, which is the
  // caption.
  auto value = [this](int k) {
    auto texts = Find("Career stat " + std::to_string(k))->GetComponentsInChildren<engine::Text>(true);
    return texts.back()->GetText();
  };
  // Both records belong to the same song, so it counts as one mastered song and not two. Of the
  // two medals only the diamond counts for the seals.
  EXPECT_EQ(value(0), "1 Songs");
  EXPECT_EQ(value(1), "1 Siegel");
}

TEST_F(TrophyStreak, AStreakOfOneStillReadsTage) {
  Start();
  Frame(3);
  game->profile->streakDays = 1;
  game->StreakScreen();
  Frame(2);
  EXPECT_EQ(Find("TAGE IM FLOW"), nullptr);
  bool shown = false;
  for (engine::Text* text : game->menu->Owner().GetComponentsInChildren<engine::Text>(true))
    shown |= text->GetText() == "1 TAGE IM FLOW";
  EXPECT_TRUE(shown);
  EXPECT_EQ(Find("Rescue streak"), nullptr) << "nothing to rescue";
  EXPECT_EQ(TextOf("Streak day 7"), "TAG 7\n+50 V");
}

TEST_F(TrophyStreak, ARescueCostsTenV) {
  Boot();
  BrokenStreak(30);
  Frame(60);
  Screenshot("streak.png");
  Tap(*Find("Rescue streak"));
  ConfirmSpend(10);
  EXPECT_EQ(TextOf("Streak message"), "Serie gerettet.");
  EXPECT_EQ(game->profile->vBalance, 20);
  EXPECT_EQ(Find("Rescue streak"), nullptr);
}

TEST_F(TrophyStreak, AFailedRescueSaveTakesNothing) {
  Boot();
  BrokenStreak(30);
  // The order matters: the broken streak has been saved by now, the bytes are read next, and only
  // then are saves made to fail. Otherwise the setup itself would hit the failing save.
  std::string before = ProfileBytes();
  FailSaves();
  std::vector<std::string> warnings;
  // The sink holds a reference to the local `warnings`, so the previous sink must be back before
  // the test ends. It is restored before the first `ASSERT` that could leave the test early.
  LogSink previous = SetLogSink([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  Tap(*Find("Rescue streak"));
  ConfirmSpend(10);
  SetLogSink(previous);
  EXPECT_EQ(TextOf("Streak message"), "Speichern fehlgeschlagen · nichts abgezogen.");
  ASSERT_EQ(warnings.size(), 1u);
  // `rfind` with position 0 looks only at the start of the text, so this is a prefix check; what
  // follows the prefix is free.
  EXPECT_EQ(warnings[0].rfind("Serie nicht gerettet: ", 0), 0u) << "warned in German like the others: " << warnings[0];
  // The rescue must undo its change when the save throws: the V and the streak in memory are as
  // before, and so is the file.
  EXPECT_EQ(game->profile->vBalance, 30);
  EXPECT_EQ(game->profile->streakDays, 3);
  EXPECT_EQ(ProfileBytes(), before);
}

TEST_F(TrophyStreak, TooFewVCloseTheSheetAndATurnedDayRescuesNothing) {
  Boot();
  // With 5 V for a price of 10 the sheet still opens, but its confirm button is inert and only
  // cancelling leads out.
  BrokenStreak(5);
  Tap(*Find("Rescue streak"));
  ASSERT_NE(game->spendModal, nullptr);
  EXPECT_FALSE(
      FindBelow(game->spendModal->Owner(), "Confirm spend 10 V")->GetComponent<engine::Button>()->Interactable());
  Tap(*FindBelow(game->spendModal->Owner(), "Cancel V expenditure"));
  EXPECT_EQ(game->spendModal, nullptr);
  EXPECT_EQ(TextOf("Streak message"), "");
  // Sets streak, last day and balance anew and rebuilds the page, so the second half starts
  // without traces of the first.
  BrokenStreak(30);
  Tap(*Find("Rescue streak"));
  // The day turns while the sheet is open: yesterday's gap is too old to rescue now.
  game->profile->lastPlayedDay = BackstageRules::DayKey(game->profile->TimeSource().Now().AddDays(-5));
  ConfirmSpend(10);
  // The rescue is checked again on confirming, not just when the button is shown. A refusal gives
  // this text even with 30 V in hand, and nothing is taken.
  EXPECT_EQ(TextOf("Streak message"), "Dafür fehlen dir V.");
  EXPECT_EQ(game->profile->vBalance, 30);
}

}  // namespace
}  // namespace tiko

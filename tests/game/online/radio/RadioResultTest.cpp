// The radio result page on the real game for a jam's run record filled as the jam fills it: the
// played and active time, the ending, score and figures in German, the rewards with season points
// only when earned, the livestream offer or the note why a run cannot be shared, the offer to
// play the recognised song, and the ways back.

#include <gtest/gtest.h>

#include <string>

#include "base/Random.h"
#include "game/online/radio/RadioPagesFixture.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Each test boots the real game, puts a run record straight into it with Show and reads the page's
// texts and buttons. No jam is played, so every figure on the page traces back to Jam() or to what
// the test changed in it.
class RadioResultTest : public test::RadioPagesFixture {
 protected:
  void SetUp() override {
    Boot();
    // With neither title nor cover in the status answer, the radio names no song of its own while
    // a test runs.
    ServeStatus("", "");
  }
  // A jam of 3:05 with 2:40 active, as the jam's credit leaves it.
  static TikoRun Jam() {
    // The figures are picked to show the rounding: 185.4 s reads 3:05, 160.9 s reads 2:40 because
    // the fraction is dropped, and an accuracy of 97.46 becomes "97,5 %". The hits add up, 1100 +
    // 120 + 16 = 1236. Each call makes a fresh id, so one jam's reward entry never matches
    // another's.
    TikoRun run;
    run.id = NewGuid();
    run.song = "live-radio";
    run.title = "Radio-Jam";
    run.mode = "Radio";
    run.key = "live-radio";
    run.difficulty = 1;
    run.score = 12345;
    run.combo = 1234;
    run.accuracy = 97.46;
    run.misses = 0;
    run.perfectPlus = 1100;
    run.perfect = 120;
    run.good = 16;
    run.radioHits = 1236;
    run.radioSeconds = 185.4;
    run.radioActiveSeconds = 160.9;
    run.radioTracks = 2;
    run.xp = 40;
    run.vEarned = 6;
    return run;
  }
  // The page takes its own copy of the record, so a test that changes its run afterwards has to
  // call Show again.
  void Show(const TikoRun& run) {
    game->radioReceipt = run;
    game->lastRun = run;
    game->RadioResultScreen();
    Frame();
  }
  std::string TextOf(const std::string& name) const { return Caption(name); }
};

TEST_F(RadioResultTest, TheLinesOfAJamTheFigureFormatsAndTheEnding) {
  // The page only reports the balance: it shows 136 as set here, without adding the run's 6 V.
  game->profile->vBalance = 136;
  struct Case {
    const char* name;
    std::int32_t misses, seasonPoints;
    std::string ending, active;
  } cases[] = {
      {"ended by the player", 0, 0, "Normal · 2 Titel · selbst beendet", "2:40 aktiv gespielt · Konto V 136"},
      {"knocked out, season points", 1, 12, "Normal · 2 Titel · K.O. beim ersten Fehler",
       "2:40 aktiv gespielt · Season +12 SP · Konto V 136"},
  };
  // The misses decide the ending's wording, 0 for a jam the player ended and 1 for the knock-out.
  // With 0 season points the whole "Season" part is missing from the line, not shown as +0.
  for (const Case& c : cases) {
    TikoRun run = Jam();
    run.misses = c.misses;
    run.seasonPoints = c.seasonPoints;
    Show(run);
    ASSERT_EQ(game->shellPage, "radio-result") << c.name;
    // Shown compares whole texts, so blanks and separators must match exactly. Score and combo
    // carry the German thousands point, while the Perfect+ count stays a plain 1100.
    for (const std::string& line :
         {std::string("DEIN RADIO. DEIN ZELM."), std::string("3:05 im Flow"), c.ending, std::string("12.345"),
          std::string("PUNKTE"), std::string("97,5 %"), std::string("Genauigkeit"), std::string("1.234"),
          std::string("Beste Kombo"), std::to_string(c.misses), std::string("Verpasst"),
          std::string("Perfect+ 1100   ·   Perfect 120   ·   Gut 16"), std::string("+40 XP   ·   +6 V"), c.active})
      EXPECT_NE(Shown(line), nullptr) << c.name << ": " << line;
    EXPECT_NE(Find("Radio performance summary"), nullptr);
    EXPECT_NE(Find("Radio earned rewards"), nullptr);
  }
}

TEST_F(RadioResultTest, AShareableJamOffersTheLivestreamAndAShortOneSaysWhy) {
  TikoRun run = Jam();
  Show(run);
  EXPECT_EQ(TextOf("Radio result livestream post"), "Im Livestream posten  ›");
  ASSERT_TRUE(Press("Radio result livestream post"));
  EXPECT_TRUE(game->ResultBroadcastOpen());
  game->CloseResultBroadcast();
  Frame();
  EXPECT_EQ(game->shellPage, "radio-result") << "closing the broadcast shows the radio result again";
  EXPECT_NE(Find("Radio result livestream post"), nullptr);

  // Publishing is recorded as a reward entry that ends in the run's id. The assertion after it
  // checks the entry's form first, so a wrong caption below can't be blamed on the key.
  game->profile->rewards.push_back("arena:run:" + run.id);
  ASSERT_TRUE(game->profile->ArenaShared(run.id));
  Show(run);
  EXPECT_EQ(TextOf("Radio result livestream post"), "✓ Veröffentlicht · Status ansehen");

  // A new id is needed because the old one now counts as published. The hits stay at 1236, so the
  // 9 seconds alone rule out sharing.
  run.id = NewGuid();
  run.radioSeconds = 9;
  run.radioActiveSeconds = 9;
  Show(run);
  EXPECT_EQ(Find("Radio result livestream post"), nullptr);
  EXPECT_NE(Shown("Zum Teilen mindestens 10 Sekunden spielen und eine Note treffen."), nullptr);
}

TEST_F(RadioResultTest, TheRecognisedSongIsOfferedBesideJammingOn) {
  // An index of -1 means no song was recognised: jamming on is still offered, but the song's
  // button must be absent.
  game->radioLastPlayableIndex = -1;
  Show(Jam());
  EXPECT_NE(Find("Radio result play again"), nullptr);
  EXPECT_EQ(Find("Radio result play stage song"), nullptr);

  game->radioLastPlayableIndex = game->CatalogIndexOf("vind-rost");
  Show(Jam());
  EXPECT_EQ(TextOf("Radio result play stage song"), "▶ „Vind Rost“ ›");
  Frame(60);
  Screen("radio-result.png");
  ASSERT_TRUE(PressText("Weiterjammen"));
  EXPECT_EQ(game->shellPage, "radio-lobby");
  // "Weiterjammen" has left for the lobby, so the page must be opened again before its second way
  // out can be pressed.
  Show(Jam());
  ASSERT_TRUE(PressText("Zur Songauswahl"));
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(RadioResultTest, WithoutAJamTheLobbyShows) {
  // Show would set the receipt again, so the page is opened directly here.
  game->radioReceipt.reset();
  game->RadioResultScreen();
  Frame();
  EXPECT_EQ(game->shellPage, "radio-lobby");
}

}  // namespace
}  // namespace tiko

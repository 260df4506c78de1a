// The home page on the real game: the welcome of a fresh folder, the hero's texts, its three
// cards, the play setup sheet and its motion, and the small text and shape rules of the hero.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/app/App.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Selectable.h"
#include "game/library/LibraryGame.h"
#include "game/library/TikoHeroCarousel.h"

namespace tiko::test {
namespace {

// Walks through the home page as a player would, from the first welcome to the play setup sheet
// and the three hero cards, and reads the results from the texts on screen and the game's own
// state. Taps go through scripted touches and need frames to take effect, while direct calls on
// the game are used where a test has to count frames exactly. The last tests check two static
// rules without a game: which song a card shows, and how tall a wave bar is. Expected texts are
// German, as on the page.
class HomeTest : public LibraryGame {
 protected:
  engine::Button* ButtonNamed(const std::string& name) const {
    engine::Object* object = Find(name);
    return object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
  }
  // Searches below the game's canvas alone, and gives null once the object is gone, which is how
  // the tests see that a sheet has closed.
  engine::Object* InCanvas(const std::string& name) const { return FindBelow(game->canvas->Owner(), name); }
  std::string TextOf(engine::Object* object) const {
    auto* text = object != nullptr ? object->GetComponentInChildren<engine::Text>(true) : nullptr;
    return text != nullptr ? text->GetText() : "<none>";
  }
  std::string Setup() const {
    // Built from the selected song, so the expected line follows the catalog's duration and not a
    // fixed time. It suits the default choice, arcade on the easiest level.
    const Song& song = game->catalog.songs[static_cast<std::size_t>(game->songIndex)];
    return "Arcade · Leicht · " + TikoGame::Duration(song.PlayDuration()) + "  ›";
  }
};

TEST_F(HomeTest, AFreshFolderWelcomesThenOpensHomeWithTheFirstSong) {
  Boot();
  Frame(70);
  EXPECT_EQ(game->shellPage, "welcome");
  Screenshot("home-welcome.png");
  Tap(*Find("Direkt zur Songauswahl"));
  // Skipping to the songs counts as having seen the tutorial, so the welcome is marked as done in
  // the profile.
  EXPECT_TRUE(game->profile->tutorialSeen);
  ASSERT_EQ(game->shellPage, "home");
  EXPECT_EQ(Caption("Hero title"), "Ketra Lom");
  EXPECT_EQ(Caption("Selected record"), "Dein erster Durchlauf wartet");
  EXPECT_EQ(Caption("Home play setup"), Setup());
  EXPECT_EQ(Caption("Home radio teaser"), "LIVE-RADIO · zum Radio-Jam  ›");
  EXPECT_TRUE(Find("Home radio teaser")->ActiveSelf());
  ASSERT_NE(Find("Hero cover"), nullptr);
  EXPECT_EQ(Find("Home return to origin"), nullptr) << "the song was chosen on home";
  app->SetRenderFrameInterval(1);
  Frame(2);
  Screenshot("home.png");
}

TEST_F(HomeTest, ThePlaySetupSheetOffersThreeLevelsAndKeepsTheFullSongLocked) {
  Boot();
  game->MainMenu();
  Frame(2);
  Tap(*Find("Home play setup"));
  engine::Object* sheet = InCanvas("Play setup sheet");
  ASSERT_NE(sheet, nullptr);
  // Levels are numbered from 0, so button 2 is the third and last of this song.
  EXPECT_NE(FindBelow(*sheet, "Play difficulty 2"), nullptr);
  EXPECT_EQ(FindBelow(*sheet, "Play difficulty 3"), nullptr) << "the starter has no extreme chart";
  engine::Object* full = FindBelow(*sheet, "Mode Full");
  ASSERT_NE(full, nullptr);
  EXPECT_FALSE(full->GetComponent<engine::Button>()->Interactable());
  // The button's last text is the line that says why the mode is locked and what opens it.
  std::vector<engine::Text*> lines = full->GetComponentsInChildren<engine::Text>(true);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back()->GetText(), "Gesperrt · Ab 50 % Genauigkeit in diesem Song.");
  app->SetRenderFrameInterval(1);
  // Lets the sheet finish its fade before the picture is taken.
  Frame(30);
  Screenshot("home-sheet.png");
  // A tap on the dim area beside the sheet closes it.
  engine::Object* overlay = InCanvas("Play setup overlay");
  auto at = Centre(*overlay);
  // A height of 4 is at the very edge of the screen, where the overlay reaches but the sheet does
  // not.
  app->Script().Tap(7, at.x, 4, engine::Time::RealTime(), 0.05);
  Frame(40);
  EXPECT_EQ(InCanvas("Play setup overlay"), nullptr);
  // The overlay object and the game's pointer to it have to go together, or the next opening would
  // start from a stale one.
  EXPECT_EQ(game->playSetupOverlay, nullptr);
}

TEST_F(HomeTest, TheSheetFadesInAndADifficultyChoiceUpdatesTheHero) {
  Boot();
  game->MainMenu();
  Frame(2);
  // Called directly rather than by a tap, so that the seven frames below are counted from the
  // moment the sheet opens: 7/120 s is 0.058 s of a 0.12 s fade, an alpha near 0.49.
  game->OpenPlaySetup();
  auto* group = game->playSetupOverlay->Owner().GetComponent<engine::CanvasGroup>();
  Frame(7);  // 7/120 s, just before the half-way point at 0.06 s
  EXPECT_NEAR(group->Alpha(), 0.5f, 0.03f);
  Frame(8);  // past 0.12 s
  EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
  game->profile->records.clear();
  Best("ketra-lom", 0, 80);
  game->SelectPlayDifficulty(1);
  EXPECT_EQ(game->difficulty, 1);
  EXPECT_TRUE(Caption("Home play setup").starts_with("Arcade · Normal · ")) << Caption("Home play setup");
  EXPECT_EQ(game->heroSongId, "ketra-lom");
  PressEscape();
  EXPECT_EQ(game->playSetupOverlay, nullptr) << "escape closes only the sheet";
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(HomeTest, ATapOnASideCardSelectsThatNeighbourAndTheMiddleOpensTheSong) {
  Boot();
  game->songIndex = 0;
  game->MainMenu();
  Frame(2);
  int count = static_cast<int>(game->catalog.songs.size());
  // The side cards show a strip beside the middle card at the screen's edges.
  auto TapAt = [&](float x) {
    app->Script().Tap(7, x, Centre(*Find("Hero cover")).y, engine::Time::RealTime(), 0.05);
    // The tap lasts 0.05 s, six frames, and before it ends the carousel is still settled from last
    // time. Asking for Settled at once would return before the cards have moved.
    Frame(12);
    RunUntil([&] { return game->heroCarousel->Settled(); }, 240);  // the cards spring one on
  };
  TapAt(30);
  EXPECT_EQ(game->songIndex, count - 1) << "previous at index 0 wraps to the last song";
  EXPECT_EQ(Caption("Hero title"), game->catalog.songs.back().title);
  // The right strip goes one song on, from the last song back round to index 0.
  TapAt(static_cast<float>(engine::Screen::Width()) - 30);
  EXPECT_EQ(game->songIndex, 0);
  Tap(*Find("Hero cover"));
  EXPECT_EQ(game->shellPage, "song");
}

TEST_F(HomeTest, TheRecordLineReadsTheBestOfTheModeAndDifficulty) {
  Boot();
  game->songIndex = game->CatalogIndexOf("ketra-lom");
  game->MainMenu();
  Frame(2);
  TikoRecord record;
  // The key names song, level, chart revision and scoring version, and must match the current mode
  // and level in full, or the line would not find this record.
  record.key = "ketra-lom:easy:r1:score-5";
  record.score = 12345;
  record.best_accuracy = 97.6;
  record.medal = 3;
  game->profile->records = {record};
  // Numbers are written the German way, 12345 with a dot for the thousands and 97.6 with a comma.
  EXPECT_EQ(game->HeroRecordText(), "Gold · 12.345 Punkte · 97,6 %");
  // Medal 0 means none was won, so the line falls back to the word for a personal best.
  game->profile->records[0].medal = 0;
  EXPECT_EQ(game->HeroRecordText(), "Bestwert · 12.345 Punkte · 97,6 %");
}

TEST(HomeRules, CardsWrapAroundTheCatalog) {
  // Step and index are added and wrapped into the catalog, also from below: 0 - 1 of 3 gives 2,
  // and -4 + 1 = -3 gives 0. With two songs both side cards show the other one. An empty catalog
  // has no card, which -1 stands for.
  struct Case {
    int selected, step, count, card;
  } cases[] = {{0, -1, 3, 2}, {2, 1, 3, 0}, {0, 0, 1, 0}, {0, 1, 2, 1}, {1, 1, 2, 0}, {5, 0, 0, -1}, {-4, 1, 3, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TikoGame::CardSongIndex(c.selected, c.step, c.count), c.card) << c.selected << " " << c.step;
}

TEST(HomeRules, WaveBarsShapeTheirSamples) {
  std::vector<float> rising{0, 1}, flatMiddle{0.5f, 0.52f}, flatLow{0.05f, 0.06f}, empty;
  // Without samples, whether the list is absent or empty, each bar gets the same middling height.
  EXPECT_FLOAT_EQ(TikoGame::NormalizedWaveBar(nullptr, 0), 0.35f);
  EXPECT_FLOAT_EQ(TikoGame::NormalizedWaveBar(&empty, 3), 0.35f);
  // Even the lowest sample keeps a visible bar, and the highest stays below full height.
  EXPECT_NEAR(TikoGame::NormalizedWaveBar(&rising, 0), 0.1958f, 1e-4f);
  EXPECT_NEAR(TikoGame::NormalizedWaveBar(&rising, 1), 0.88f, 1e-4f);
  // A list with hardly any spread is not stretched to the full range: the lower of 0.5 and 0.52
  // stays near the middle instead of dropping to 0.1958.
  EXPECT_NEAR(TikoGame::NormalizedWaveBar(&flatMiddle, 0), 0.4985f, 1e-4f);
  EXPECT_NEAR(TikoGame::NormalizedWaveBar(&flatLow, 0), 0.2351f, 1e-4f);
  std::vector<float> overflowing{std::numeric_limits<float>::infinity(), 1};
  EXPECT_NEAR(TikoGame::NormalizedWaveBar(&overflowing, 0), 0.1958f, 1e-4f) << "a non-finite sample counts as 0";
}

}  // namespace
}  // namespace tiko::test

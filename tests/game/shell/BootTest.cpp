// The whole boot on the real headless app: boot screen, one building frame with its progress
// values, the first page, the failure page, the pause and focus reactions, navigation by tap and
// Escape, and a window that turns wide.

#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "game/GameTestApp.h"
#include "game/shell/TikoBootScreen.h"
#include "game/shell/TikoBranding.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

class BootTest : public test::GameTest {
 protected:
  // A player who has played once: the boot ends on home.
  void OneRecord() {
    TikoProfile profile(folder.Path());
    profile.records.push_back({.key = "ketra-lom:easy:r1:score-5", .score = 1000});
    profile.Save();
  }

  engine::Object* BootScreen() const { return app->GetScene().Find("TIKO boot screen"); }

  bool HasText(const std::string& text) const {
    // Compares whole strings, so a label that merely contains the text does not count.
    for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
      if (t->GetText() == text) return true;
    return false;
  }
};

TEST_F(BootTest, OneRecordBootsToHomeAndTheBootScreenFadesAway) {
  OneRecord();
  Start();
  EXPECT_FALSE(game->Enabled()) << "disabled until the boot has built everything";
  ASSERT_NE(BootScreen(), nullptr);
  Frame();
  Screenshot("boot-screen.png");
  Frame();  // the building frame
  EXPECT_TRUE(game->booted);
  EXPECT_TRUE(game->Enabled());
  EXPECT_EQ(game->shellPage, "home");
  // The whole list is compared in order, so a boot step that reports progress once more, or with
  // another value, has to be added here.
  EXPECT_EQ(Platform().bootVideo->progress, (std::vector<float>{0.05f, 0.15f, 0.27f, 0.4f, 0.58f, 0.85f, 0.92f}));
  // Asking for emptiness first keeps back() off an empty list.
  EXPECT_TRUE(Platform().bootVideo->calls.empty() || Platform().bootVideo->calls.back() != "finish");
  Frame();  // one frame later the boot video is finished and the fade begins
  // The answer to this last call decides how the boot screen goes: not showing gives the fade
  // checked below, still showing takes it away at once, as in the next test.
  EXPECT_EQ(Platform().bootVideo->calls.back(), "isShowing");
  auto* screen = BootScreen()->GetComponent<TikoBootScreen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_GE(screen->Age(), 0);
  Frame(58);
  EXPECT_NE(BootScreen(), nullptr) << "still fading before 0.5 s";
  Frame(4);
  EXPECT_EQ(BootScreen(), nullptr) << "gone 0.5 s after Leave";
  Screenshot("home-portrait.png");
  EXPECT_NE(Find("Hero cover"), nullptr);
  EXPECT_EQ(Find("Zurück"), nullptr) << "home has no header";
  EXPECT_TRUE(game->stage->MenuPreview) << "the stage shows its menu preview behind home";
}

TEST_F(BootTest, ABootVideoStillShowingTakesTheBootScreenAwayAtOnce) {
  OneRecord();
  Start({"--time-zone", "Nowhere/Atlantis"});  // an unknown zone only warns
  // Has to be set before the third frame, in which the boot asks whether the video is showing.
  Platform().bootVideo->showing = true;
  Frame(3);
  EXPECT_TRUE(game->booted);
  Frame();  // deferred destruction
  EXPECT_EQ(BootScreen(), nullptr);
  EXPECT_EQ(game->bootScreen, nullptr);
}

TEST_F(BootTest, AFreshFolderEndsOnWelcome) {
  Start();
  Frame(3);
  EXPECT_EQ(game->shellPage, "welcome");
  EXPECT_NE(Find("Zurück"), nullptr);
}

TEST_F(BootTest, AFailureInTheShellShowsTheFailurePageAndKeepsIt) {
  // A static, so it can be set before the game exists; the boot reads it, which is why it precedes
  // Start.
  TikoGame::FailShellForTest = "Testfehler";
  Start();
  Frame(3);
  EXPECT_FALSE(game->booted);
  EXPECT_FALSE(game->Enabled()) << "no late step after a failed boot";
  const std::string message = TikoBranding::Title() + " konnte nicht starten: Testfehler";
  EXPECT_EQ(game->errorMessage, message);
  EXPECT_TRUE(HasText(message));
  engine::Object* back = nullptr;
  for (engine::Text* t : game->menu->Owner().GetComponentsInChildren<engine::Text>())
    if (t->GetText() == "Zur Songauswahl") back = t->Owner().Parent();
  // The label is a child of its button, so the loop takes the parent as the thing to tap.
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(RunUntil([&] { return BootScreen() == nullptr; }, 240))
      << "the boot routine still removes the boot screen";
  Tap(*back);
  EXPECT_TRUE(HasText(message)) << "a tap leaves the failure page as it is";
  EXPECT_EQ(game->layoutWidth, 270) << "only the boot's own layout ran";
}

TEST_F(BootTest, PauseCancelsAPendingLaunchFocusLossDoesNotNothingBeforeBooted) {
  OneRecord();
  Start();
  game->launchPending = true;
  app->SetPaused(true);
  app->SetPaused(false);
  EXPECT_TRUE(game->launchPending) << "ignored before booted";
  Frame(3);
  game->launchPending = true;
  game->launchId = "ketra-lom";
  // Read after the boot, so that the check below counts just the one step made by the pause and
  // none made earlier.
  int token = game->launchToken;
  app->SetFocused(false);
  app->SetFocused(true);
  EXPECT_TRUE(game->launchPending);
  app->SetPaused(true);
  EXPECT_FALSE(game->launchPending);
  EXPECT_FALSE(game->launchId.has_value());
  EXPECT_EQ(game->launchToken, token + 1);
  app->SetPaused(false);
}

TEST_F(BootTest, CollectionTabAndEscapeGoThereAndBack) {
  OneRecord();
  Start();
  Frame(3);
  engine::Object* tab = Find("Sammlung");
  ASSERT_NE(tab, nullptr);
  Tap(*tab);
  EXPECT_EQ(game->shellPage, "collection");
  PressEscape();
  EXPECT_EQ(game->shellPage, "home");
}

TEST_F(BootTest, AWideWindowSpreadsTheMenuAndStays) {
  OneRecord();
  Start();
  Frame(10);  // the orientation lock has decided for the start window
  app->SetWindowSize(800, 450);
  Frame(8);
  EXPECT_EQ(engine::Screen::Width(), 800) << "the natural size is the start window: no turn back";
  EXPECT_EQ(game->layoutWidth, 800);
  // The margins are 2.5 % on each side: at a layout width of 800 that is 20 units left and right,
  // with 760 for the menu.
  EXPECT_FLOAT_EQ(game->menu->AnchorMin().x, 0.025f);
  EXPECT_FLOAT_EQ(game->menu->AnchorMax().x, 0.975f);
  Frame(60);
  Screenshot("home-wide.png");
}

}  // namespace
}  // namespace tiko

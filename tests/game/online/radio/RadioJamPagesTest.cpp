// The radio jam's pages and HUD as the player sees them: the loading page with the fill, the HUD
// with the source line in the glass card (portrait) or at the right edge (wide), the lamp, the
// pause page and the result, each kept as a screenshot.

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/online/radio/RadioJamFixture.h"
#include "game/run/TikoHudGlass.h"

namespace tiko::test {
namespace {

class RadioJamPagesTest : public RadioJamFixture {
 protected:
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame();
    Screenshot(name);
    app->SetRenderFrameInterval(1 << 20);
  }
  // Pages fade in, their rows in a cascade, on unscaled time (a little over half a second): the
  // picture waits a second for the page to stand still.
  void PageShot(const std::string& name) {
    Frame(120);
    Shot(name);
  }
};

TEST_F(RadioJamPagesTest, LoadingHudPauseAndResultInPortrait) {
  Boot("1/120", 0, "540x960");
  // A live edge 2 s into the song, paced: the buffer fills while the loading page shows.
  programme->SetUnpaced(false);
  programme->JumpTo(0, 2);
  ASSERT_TRUE(OpenJam());
  EXPECT_TRUE(Shows("Die Musik nimmt Anlauf."));
  Frame(60);
  ASSERT_FALSE(game->radioActive);
  Shot("radio-jam-loading.png");
  ASSERT_TRUE(RunUntil([&] { return game->radioActive && game->playing; }, 2400));
  Play(5);
  ASSERT_NE(game->radioSource, nullptr);
  EXPECT_EQ(engine::RectTransform::Of(game->radioSource->Owner())->ParentRect(), game->hudGlass->Card);
  EXPECT_EQ(game->radioSource->GetText(), "LIVE-ANALYSE · Leicht · +0 V");
  EXPECT_TRUE(game->radioLyricRow);
  EXPECT_NEAR(game->hudGlass->LyricSlot->AnchorMax().y, 0.65f, 1e-6);
  ASSERT_NE(game->radioLamp, nullptr);
  EXPECT_TRUE(game->radioLamp->Owner().ActiveSelf()) << "the radio is live";
  EXPECT_EQ(game->hudSongText->GetText(), "LIVE-RADIO · " + game->liveRadio->Title());
  Shot("radio-jam-hud.png");

  game->TogglePause();
  ReplayAfter(game->audioClock->AudioNow());  // no tap meant for a note lands on the waiting page
  Frame();
  EXPECT_EQ(game->shellPage, "pause");
  EXPECT_TRUE(Shows("Kurze Pause.")) << "the player's reason";
  EXPECT_TRUE(Shows("+20 XP & +2 V je aktive Spielminute · Pausen zählen nicht"));
  PageShot("radio-jam-pause.png");
  ASSERT_TRUE(PressText("Session beenden & abkassieren"));
  EXPECT_EQ(game->shellPage, "radio-result");
  EXPECT_FALSE(game->hudGlass->LyricSlot->AnchorMax().y < 0.8f) << "the slot is back in place";
  PageShot("radio-jam-result.png");
}

TEST_F(RadioJamPagesTest, OnAWideScreenTheSourceLineMovesToTheRightEdge) {
  Boot("1/120", 0, "960x540");
  FromProgrammeStart();
  ASSERT_TRUE(StartJam());
  Play(3);
  ASSERT_NE(game->radioSource, nullptr);
  EXPECT_EQ(engine::RectTransform::Of(game->radioSource->Owner())->ParentRect(), game->hud);
  EXPECT_EQ(game->radioSource->GetText(), "LIVE-ANALYSE\nLeicht · +0 V");
  EXPECT_EQ(game->radioSource->Alignment(), engine::TextAnchor::MiddleRight);
  EXPECT_FALSE(game->radioLyricRow);
  Shot("radio-jam-hud-wide.png");
  game->StopGameplay();
}

}  // namespace
}  // namespace tiko::test

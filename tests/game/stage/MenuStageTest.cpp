// The stage behind the home page follows the song preview: while the preview plays, the menu
// stage's energy eases towards the preview's low band each frame and its time is the clip's own;
// once the preview is silent the stage comes to rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "game/library/TikoPreview.h"
#include "game/run/RunTestApp.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {
namespace {

class MenuStageTest : public RunDirectorTest {};

TEST_F(MenuStageTest, EnergyAndTimeFollowThePreviewAndRestWhenItIsSilent) {
  Boot();
  game->MainMenu();
  ASSERT_EQ(game->shellPage, "home");
  TikoPreview& preview = *game->songPreview;
  TikoStage& stage = *game->stage;
  ASSERT_TRUE(RunUntil([&] { return preview.Audible() && preview.Seconds() > 0.5; }, 120 * 20)) << preview.Message;
  float loudest = 0;
  for (int i = 0; i < 240; ++i) {
    float before = stage.menuEnergy;
    Frame();
    ASSERT_TRUE(preview.Audible());
    float k = 1 - std::exp(-8 * engine::Time::UnscaledDelta());
    EXPECT_NEAR(stage.menuEnergy, before + (preview.Band(1) - before) * k, 1e-5) << "frame " << i;
    EXPECT_NEAR(stage.menuSeconds, preview.Seconds(), 0.05) << "frame " << i;
    EXPECT_TRUE(stage.menuAudible);
    loudest = std::max(loudest, stage.menuEnergy);
  }
  EXPECT_GT(loudest, 0.05f) << "the preview's low band lifts the stage";
  app->SetRenderFrameInterval(1);
  Frame(2);
  Screenshot("home-stage-preview.png");
  app->SetRenderFrameInterval(1000000);

  preview.Stop(true);
  Frame(360);
  EXPECT_FALSE(stage.menuAudible);
  EXPECT_LT(stage.menuEnergy, 0.01f) << "a silent preview lets the stage rest";
}

}  // namespace
}  // namespace tiko::test

#pragma once
// The arena fixture with a run: booted against the stand-in server with "ketra-lom" (easy, arcade)
// selected, a flawless play to its result page, and screenshots drawn on demand.

#include <gtest/gtest.h>

#include <string>

#include "game/online/ArenaFixture.h"
#include "game/run/FlawlessPlayer.h"

namespace tiko::test {

class ArenaRunFixture : public ArenaFixture {
 protected:
  void Boot() {
    ArenaFixture::Boot();
    for (std::size_t i = 0; i < game->catalog.songs.size(); ++i)
      if (game->catalog.songs[i].id == "ketra-lom") game->songIndex = static_cast<int>(i);
    game->difficulty = 0;
    game->profile->arcadeMode = true;
    game->profile->legacyDifficulties = true;
  }
  void PlayFlawless() {
    game->RequestSelectedStart(false, false);
    ASSERT_TRUE(RunUntil([&] { return game->playing; }, 600)) << game->errorMessage;
    app->SetRenderFrameInterval(1 << 20);
    FlawlessPlayer{*app, *game}.Notes(-1, 1e9);
    ASSERT_TRUE(RunUntil([&] { return !game->playing; }, 200 * 60));
    ASSERT_EQ(game->shellPage, "result");
  }
  // Draws a few frames and keeps the picture in the build's screenshots folder.
  void Shot(const std::string& name) {
    app->SetRenderFrameInterval(1);
    Frame(40);
    Screenshot(name);
    app->SetRenderFrameInterval(1 << 20);
  }
};

}  // namespace tiko::test

#pragma once
// A built-in run started on the real game, ready for the flawless player.

#include <string>

#include "engine/app/App.h"
#include "game/shell/TikoGame.h"
#include "profile/TikoProfile.h"

namespace tiko::test {

// Selects a built-in song at a level in arcade mode, starts it and runs frames until it plays (at
// most 600); false when it never did.
inline bool StartBuiltInRun(engine::App& app, TikoGame& game, const std::string& songId, int difficulty) {
  for (std::size_t i = 0; i < game.catalog.songs.size(); ++i)
    if (game.catalog.songs[i].id == songId) game.songIndex = static_cast<int>(i);
  game.difficulty = difficulty;
  game.profile->arcadeMode = true;
  if (difficulty > 0) game.profile->legacyDifficulties = true;  // every level of a starter song is open
  game.RequestSelectedStart(false, false);
  for (int i = 0; i < 600 && !game.playing; ++i) app.RunFrame();
  // Frames are drawn only for screenshots: the timing is what matters.
  app.SetRenderFrameInterval(1000000);
  return game.playing;
}

}  // namespace tiko::test

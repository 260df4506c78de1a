#pragma once
// A built-in run started on the real game and played flawlessly by the run director's touch script.

#include <cstdint>
#include <string>

#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/input/Input.h"
#include "game/run/FlawlessPlayer.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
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

// A flawless play of the running session from `from` on, as the reference replay plays it.
inline void ScriptFlawlessPlay(engine::App& app, TikoGame& game, double from = -1) {
  FlawlessPlayer{app, game}.Notes(from);
}

}  // namespace tiko::test

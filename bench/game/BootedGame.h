#pragma once
// The game booted headless at 1080 x 1920 in a temporary folder, past its boot screen, for the
// benchmarks that time one step of a running game. `error` says why there is no game.

#include <memory>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "game/platform/Bridge.h"
#include "game/shell/GameStart.h"
#include "game/shell/TikoGame.h"

namespace tiko::bench {

class BootedGame {
 public:
  static constexpr int BootFrames = 90;  // booted, the boot screen gone

  BootedGame() {
    auto assets = engine::Resources::FolderBesideProgram();
    if (!assets) {
      error = "no built assets folder beside the program";
      return;
    }
    std::vector<std::string> arguments{"--headless",   "--fixed-step",   "1/60",       "--window",   "1080x1920",
                                       "--assets-dir", assets->string(), "--data-dir", folder.Path()};
    app = std::make_unique<engine::App>(GameIdentity(), engine::LaunchOptions::Parse(arguments, GameFlags()));
    app->Start();
    game = StartGame(*app);
    for (int frame = 0; frame < BootFrames; ++frame) app->RunFrame();
    if (!game->booted) error = "the boot failed";
  }
  ~BootedGame() {
    app.reset();
    Bridge::Reset();
  }
  BootedGame(const BootedGame&) = delete;
  BootedGame& operator=(const BootedGame&) = delete;

  TempFolder folder;
  std::unique_ptr<engine::App> app;
  TikoGame* game = nullptr;
  std::string error;
};

}  // namespace tiko::bench

#pragma once
// The game booted headless (1080 x 1920 unless a window is given) in a temporary folder, past its
// boot screen, for the benchmarks that time one step of a running game. `prepare` may write into
// the data folder before the game starts. Without the fixed step the game runs on real time, as
// on a device: clips decode on workers instead of at once. `error` says why there is no game.

#include <functional>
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

  explicit BootedGame(const std::string& window = "1080x1920",
                      const std::function<void(const std::string& dataFolder)>& prepare = {}, bool fixedStep = true,
                      const std::string& step = "1/60") {
    if (prepare) prepare(folder.Path());
    auto assets = engine::Resources::FolderBesideProgram();
    if (!assets) {
      error = "no built assets folder beside the program";
      return;
    }
    std::vector<std::string> arguments{"--headless",     "--window",   window,       "--assets-dir",
                                       assets->string(), "--data-dir", folder.Path()};
    if (fixedStep) arguments.insert(arguments.end(), {"--fixed-step", step});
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

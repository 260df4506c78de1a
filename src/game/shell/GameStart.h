#pragma once
// Starting the game: the app's identity and game flags, and the one function that puts the game
// into a started app (the program's main and the game-level tests both call it).
//
// Game flags (stand-in switches of the desktop platform classes):
//   --natural-size WxH        the display's natural size (default: the start window)
//   --files-dir DIR           the Android files folder of the earlier app (default: none)
//   --bridge-missing CLASS    a platform class that is missing (for example
//                             de.ostrabel.tiko.TikoHaptics)

#include "engine/app/App.h"

namespace tiko {

class TikoGame;

engine::AppIdentity GameIdentity();
engine::LaunchOptions::ExtraFlags GameFlags();
// Installs the desktop platform classes, the fallback fonts and the scene object with TikoGame,
// whose creation step shows the boot screen and starts the boot. Returns the game.
TikoGame* StartGame(engine::App& app);

}  // namespace tiko

// The settings and help pages as plain pages until their full builds.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::BuildStudioSettings() { PlainPage("settings", "Einstellungen"); }
void TikoGame::CloseHelp() { helpOrigin == "home" ? MainMenu() : BuildStudioSettings(); }

}  // namespace tiko

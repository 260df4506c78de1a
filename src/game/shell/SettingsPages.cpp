// The settings, save transfer and help pages as plain pages until their full builds.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::BuildStudioSettings() { PlainPage("settings", "Einstellungen"); }
void TikoGame::SaveTransferScreen() { PlainPage("save-transfer", "Dein Spielstand"); }
void TikoGame::CloseHelp() { helpOrigin == "home" ? MainMenu() : BuildStudioSettings(); }

}  // namespace tiko

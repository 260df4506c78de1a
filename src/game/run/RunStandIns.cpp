// The run director as far as the shell needs it now: outside a run, pause and resume do nothing.
// The run director replaces them under the same names.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::PauseForSystem(const std::string& message) { (void)message; }
void TikoGame::TogglePause() {}

}  // namespace tiko

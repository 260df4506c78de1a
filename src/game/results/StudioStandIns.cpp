// The studio's neighbour still to come: the live window, which hides the stage from the main
// camera while the studio is shown. It replaces this under the same name.

#include "game/shell/TikoGame.h"

namespace tiko {

// Nothing hides the stage from the main camera until the live window lands.
void TikoGame::RestoreStudioMask() {}

}  // namespace tiko

// Stand-ins the home page reaches before their own features land: the daily gig's setlist
// replaces this under the same name.

#include "game/shell/TikoGame.h"

namespace tiko {

std::vector<std::string> TikoGame::DailySongs() const {
  // The daily gig's setlist comes with the daily gig.
  return {};
}

}  // namespace tiko

// The song library's hooks the shell calls before the full library has them: the songbook and the
// cover link, empty for now. The full library replaces them under the same names.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::PauseSongbook() {}
void TikoGame::StopSongbook() {}
void TikoGame::CaptureCoverLink(const std::string& page) { (void)page; }
void TikoGame::CancelCoverLink() {}

}  // namespace tiko

// The song library's hooks the shell calls before the full library has them: the cover link,
// empty for now. The full library replaces them under the same names.

#include "game/shell/TikoGame.h"

namespace tiko {

void TikoGame::CaptureCoverLink(const std::string& page) { (void)page; }
void TikoGame::CancelCoverLink() {}

}  // namespace tiko

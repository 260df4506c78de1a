// The song library's pages as far as the shell needs them now: the collection and the song pages
// as plain pages through Shell. The full library replaces them under the same names.

#include <algorithm>

#include "base/Log.h"
#include "engine/scene/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::Collection() { PlainPage("collection", "Deine Sammlung"); }
void TikoGame::SongDetails(bool fromResult) {
  songDetailsFromResult = fromResult;
  PlainPage("song", "Dein Song");
}
void TikoGame::Discovery() { PlainPage("discovery", "Musik entdecken"); }
void TikoGame::PauseSongbook() {}
void TikoGame::StopSongbook() {}

}  // namespace tiko

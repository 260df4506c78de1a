// The run's neighbours as far as the run needs them before they land: the result save, the
// medal badge, song access and start requests. Each is replaced under the same name
// by the feature that owns it.

#include "base/Log.h"
#include "core/session/RhythmSession.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuDesign.h"
#include "profile/TikoProfile.h"

namespace tiko {

void TikoGame::UpdateArena() {}

}  // namespace tiko

/*
 * Passes boot video queries and progress on to a platform class that is looked up on first use and
 * kept in static state. The other calls get their handle from Bridge(), which returns null after a
 * failed lookup without trying again until Reset.
 */
#include "game/platform/TikoNativeBoot.h"

#include <algorithm>

#include "base/Log.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"

namespace tiko {

PlatformClass* TikoNativeBoot::Bridge() {
  if (!bridge && !unavailable) {
    try {
      // Name lookup before :: ignores functions, so this is the bridge class and not the method
      // being defined.
      bridge = Bridge::Find(PlatformClasses::BootVideo);
    } catch (const std::exception& error) {
      unavailable = true;
      LogWarning(std::string("TIKO_BOOT_VIDEO unavailable: ") + error.what());
    }
  }
  return bridge.get();
}

bool TikoNativeBoot::IsShowing() {
  PlatformClass* type = Bridge();
  if (type == nullptr) return false;
  try {
    return Bridge::Call<bool>(*type, "isShowing");
  } catch (const std::exception&) {
    return false;
  }
}

void TikoNativeBoot::Progress(float value) {
  PlatformClass* type = Bridge();
  if (type == nullptr) return;
  try {
    Bridge::Call<void>(*type, "progress", {std::clamp(value, 0.0f, 1.0f)});
  } catch (const std::exception&) {
    // The boot video only decorates the start: its failures never reach the boot.
  }
}

void TikoNativeBoot::Finish() {
  PlatformClass* type = Bridge();
  if (type == nullptr) return;
  try {
    Bridge::Call<void>(*type, "finish");
  } catch (const std::exception&) {
  }
}

void TikoNativeBoot::Reset() {
  bridge.reset();
  unavailable = false;
}

}  // namespace tiko

/*
 * Forwards vibration requests to the platform's haptics class and keeps the game going when it
 * throws. Awake has to find and initialise the class before patterns can play; an exception there
 * or during a play sets failed, which blocks later patterns and makes Status answer 3.
 */
#include "game/platform/TikoHaptics.h"

#include <algorithm>

#include "base/Log.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"

namespace tiko {

void TikoHaptics::Awake() {
  try {
    bridge = Bridge::Find(PlatformClasses::Haptics);
    Bridge::Call<void>(*bridge, "initialize", {Bridge::CurrentActivity()});
  } catch (const std::exception& error) {
    failed = true;
    LogWarning(std::string("Haptik konnte nicht vorbereitet werden: ") + error.what());
  }
}

void TikoHaptics::PlayPattern(bool enabled, int style, int pattern) {
  if (!enabled || failed) return;
  // Counted even when no bridge is there to play it; disabled or failed haptics return earlier and
  // leave both records unchanged.
  ++requests_;
  // Out-of-range patterns take the nearest end: 7 becomes 4 and -1 becomes 0.
  lastPattern_ = std::clamp(pattern, 0, 4);
  if (!bridge) return;
  try {
    Bridge::Call<void>(*bridge, "play", {static_cast<std::int32_t>(style > 0 ? 1 : 0), lastPattern_});
  } catch (const std::exception& error) {
    failed = true;
    LogWarning(std::string("Haptik deaktiviert; Eingabe bleibt aktiv: ") + error.what());
  }
}

int TikoHaptics::Status() const {
  // Tested before the bridge, because a failed lookup leaves bridge null and would otherwise read
  // as 0, a device without a motor.
  if (failed) return 3;
  if (!bridge) return 0;
  try {
    return Bridge::Call<std::int32_t>(*bridge, "status");
  } catch (const std::exception&) {
    return 3;
  }
}

std::string TikoHaptics::Description() const {
  switch (Status()) {
    case 0:
      return "Dieses Gerät meldet keinen Vibrationsmotor.";
    case 2:
      return "Tastenvibration ist in Android ausgeschaltet.";
    case 3:
      return "Android-Haptik ist gerade nicht verfügbar.";
    default:
      return "Kurzer Impuls beim Antippen und bei Treffern. Stärke unten ausprobieren.";
  }
}

int TikoHaptics::AcceptedCount() const {
  if (!bridge) return 0;
  try {
    return Bridge::Call<std::int32_t>(*bridge, "acceptedCount");
  } catch (const std::exception&) {
    return 0;
  }
}

void TikoHaptics::OnApplicationPause(bool paused) {
  if (!paused || !bridge) return;
  try {
    Bridge::Call<void>(*bridge, "cancel");
  } catch (const std::exception& error) {
    LogWarning(std::string("Haptik konnte nicht angehalten werden: ") + error.what());
  }
}

}  // namespace tiko

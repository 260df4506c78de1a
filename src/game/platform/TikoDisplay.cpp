/*
 * Asks the platform's display class for a supported refresh rate and for a frame rate on the
 * window. Both functions look the class up afresh on each call, and a throwing bridge ends in a
 * logged warning with the engine's own refresh rate or frame target left to serve.
 */
#include "game/platform/TikoDisplay.h"

#include "base/Log.h"
#include "engine/app/App.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"

namespace tiko {

double TikoDisplay::SupportedRate(int cap) {
  try {
    HostActivity activity = Bridge::CurrentActivity();
    auto type = Bridge::Find(PlatformClasses::Display);
    return static_cast<double>(Bridge::Call<float>(*type, "supportedRate", {activity, static_cast<std::int32_t>(cap)}));
  } catch (const std::exception& error) {
    LogWarning(std::string("Displaymodi konnten nicht abgefragt werden: ") + error.what());
    return engine::Screen::CurrentRefreshRate().Value();
  }
}

void TikoDisplay::Request(int target) {
  // Set before the bridge is tried, so a throwing platform call cannot keep the engine from its
  // new target.
  engine::Application::SetTargetFrameRate(target);
  engine::Application::SetRenderFrameInterval(1);
  try {
    HostActivity activity = Bridge::CurrentActivity();
    auto type = Bridge::Find(PlatformClasses::Display);
    Bridge::Call<void>(*type, "request", {activity, static_cast<float>(target)});
  } catch (const std::exception& error) {
    LogWarning(std::string("Höhere Bildrate konnte nicht angefordert werden: ") + error.what());
  }
}

}  // namespace tiko

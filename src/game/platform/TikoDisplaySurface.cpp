/*
 * Turns a settled screen size into an orientation request. LateUpdate counts frames down and then
 * calls Decide once, which reads the display, lets Desired pick the orientation and requests it
 * only when it differs from the one in applied.
 */
#include "game/platform/TikoDisplaySurface.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>
#include <utility>

#include "base/Log.h"
#include "engine/app/App.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/shell/LateOrder.h"

namespace tiko {
namespace {

// The failure's type, readable ("tiko::BridgeError"), not its message.
std::string FailureType(const std::exception& error) {
  int status = 0;
  // The demangled name is malloc'd and owned by the caller, so it is copied into the string before
  // free; on failure the pointer is null, which free accepts.
  char* readable = abi::__cxa_demangle(typeid(error).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && readable != nullptr ? readable : typeid(error).name();
  std::free(readable);
  return name;
}

}  // namespace

void TikoDisplaySurface::Awake() { SetLateOrder(LateOrder::DisplaySurface); }

std::int32_t TikoDisplaySurface::Desired(std::int32_t naturalWidth, std::int32_t naturalHeight, std::int32_t rotation) {
  // An odd rotation is a quarter turn, so the sides are swapped back first: 1920x1080 at rotation
  // 1 becomes 1080x1920 and gives Portrait. A square display also gives Portrait.
  if (rotation % 2 != 0) std::swap(naturalWidth, naturalHeight);
  return naturalWidth > naturalHeight ? LandscapeLeft : Portrait;
}

void TikoDisplaySurface::LateUpdate() {
  int w = engine::Screen::Width(), h = engine::Screen::Height();
  if (w != width || h != height) {
    width = w;
    height = h;
    // Another size change restarts the wait. The next frame counts down to 1, and the one after
    // reaches 0 and decides.
    pending = 2;
    return;
  }
  if (pending <= 0) return;
  if (--pending != 0) return;
  Decide();
}

void TikoDisplaySurface::Decide() {
  try {
    Bridge::CurrentActivity();
    auto display = Bridge::Find(PlatformClasses::DisplayMetrics);
    std::int32_t naturalWidth = Bridge::Call<std::int32_t>(*display, "realWidth");
    std::int32_t naturalHeight = Bridge::Call<std::int32_t>(*display, "realHeight");
    std::int32_t rotation = Bridge::Call<std::int32_t>(*display, "rotation");
    if (Bridge::Call<std::int32_t>(*display, "sdkInt") >= 30) {
      naturalWidth = Bridge::Call<std::int32_t>(*display, "maximumWidth");
      naturalHeight = Bridge::Call<std::int32_t>(*display, "maximumHeight");
    }
    std::int32_t desired = Desired(naturalWidth, naturalHeight, rotation);
    if (rotation % 2 != 0) std::swap(naturalWidth, naturalHeight);
    if (desired == applied) return;
    // Stored only after the display reads succeeded, so a throwing read leaves the old value and a
    // later decision can still apply.
    applied = desired;
    LogInfo("TIKO_DISPLAY_SURFACE surface=" + std::to_string(width) + "x" + std::to_string(height) +
            " natural=" + std::to_string(naturalWidth) + "x" + std::to_string(naturalHeight) + " rotation=" +
            std::to_string(rotation) + " desired=" + (desired == LandscapeLeft ? "LandscapeLeft" : "Portrait"));
    engine::Screen::RequestOrientation(static_cast<engine::ScreenOrientation>(desired));
  } catch (const std::exception& error) {
    LogWarning("Display resize orientation unavailable: " + FailureType(error));
  }
}

}  // namespace tiko

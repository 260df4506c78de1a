/*
 * Asks Android for audio focus through the bridge and turns focus losses and phone calls into one
 * pending code that the game collects. Acquire marks focus as wanted, ConsumeLoss polls the call
 * mode and takes the code, and Release ends the polling. Awake has to register the listener first;
 * if that fails, later calls skip the bridge.
 */
#include "game/audio/TikoAudioFocus.h"

#include <string>

#include "base/Log.h"
#include "engine/app/Time.h"
#include "game/platform/desktop/DesktopBridges.h"

namespace tiko {
namespace {

constexpr std::int32_t kGranted = 1;

bool IsLoss(std::int32_t code) { return code == -1 || code == -2 || code == -3; }
// Ringing, in a call, in communication.
bool IsCallMode(std::int32_t mode) { return mode >= 1 && mode <= 3; }

}  // namespace

void TikoAudioFocus::Listener::Changed(std::int32_t code) noexcept {
  if (IsLoss(code)) owner.PostLoss(code);  // the gains change nothing
}

void TikoAudioFocus::Awake() {
  try {
    manager_ = Bridge::Find(PlatformClasses::AudioFocus);
    PlatformListener* listener = &listener_;
    Bridge::Call<void>(*manager_, "register", {Bridge::CurrentActivity(), listener});
    // Set only after registration succeeded; the other methods test it before they dereference
    // manager_.
    nativeReady_ = true;
  } catch (const std::exception& error) {
    manager_.reset();
    LogError(std::string("Android-Audiofokus konnte nicht registriert werden: ") + error.what());
  }
}

void TikoAudioFocus::OnDestroy() {
  // Goes first, because giving focus back still needs the manager and nativeReady_.
  Release();
  if (!nativeReady_) return;
  try {
    Bridge::Call<void>(*manager_, "unregister");
  } catch (const std::exception& error) {
    LogFailure("Audiofokus konnte nicht freigegeben werden", error);
  }
  nativeReady_ = false;
  manager_.reset();
}

bool TikoAudioFocus::CallActive() { return IsCallMode(Bridge::Call<std::int32_t>(*manager_, "getMode")); }

bool TikoAudioFocus::Acquire() {
  wanted_ = true;
  if (!nativeReady_) return true;
  try {
    // During a call focus is not even requested.
    if (!CallActive() && Bridge::Call<std::int32_t>(*manager_, "requestAudioFocus") == kGranted) return true;
  } catch (const std::exception& error) {
    LogFailure("Android-Audiofokus ist nicht verfügbar", error);
  }
  // A refusal is posted as well as returned, so the next ConsumeLoss reports it too.
  PostLoss(-1);
  return false;
}

void TikoAudioFocus::Release() {
  wanted_ = false;
  if (!nativeReady_) return;
  try {
    Bridge::Call<void>(*manager_, "abandonAudioFocusRequest");
  } catch (const std::exception& error) {
    LogFailure("Audiofokus konnte nicht freigegeben werden", error);
  }
}

void TikoAudioFocus::PollCallState() {
  double now = engine::Time::RealTime();
  if (!wanted_ || !nativeReady_ || now < nextModeCheck_) return;
  // Moved on before the call, so a failing query also waits 0.1 s instead of repeating every
  // frame.
  nextModeCheck_ = now + ModeCheckSeconds;
  try {
    if (CallActive()) PostLoss(-2);
  } catch (const std::exception& error) {
    LogFailure("Telefon-Audiostatus konnte nicht gelesen werden", error);
    PostLoss(-1);
  }
}

bool TikoAudioFocus::ConsumeLoss() {
  PollCallState();
  int code = pendingLoss.exchange(0, std::memory_order_seq_cst);
  if (code == 0) return false;
  lastChange_ = code;
  return true;
}

}  // namespace tiko

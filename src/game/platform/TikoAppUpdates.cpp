/*
 * Looks for a newer release of the app and steers its download and installation through the
 * platform's update class. After Initialise, Update is the regular tick: it starts a manifest
 * check every 600 s and, once an update is known, reads the platform's state about once a second.
 * Check validates the manifest and hands a newer release to Accept, which offers it to the
 * platform before storing it in Available. Download, Install and SetAutomatic set State themselves
 * where needed, and the next successful poll replaces it.
 */
#include "game/platform/TikoAppUpdates.h"

#include <algorithm>
#include <ctime>

#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/AppUpdateRules.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/web/WebClient.h"
#include "game/platform/Bridge.h"
#include "game/platform/desktop/DesktopBridges.h"

namespace tiko {
namespace {

float Now() { return static_cast<float>(engine::Time::RealTime()); }

}  // namespace

GameServer TikoAppUpdates::Server() {
  const engine::AppSettings& settings = engine::App::Current()->Settings();
  return GameServer{settings.serverHost, settings.serverPort};
}

// Replaces the whole State, so the flag and the numbers of an earlier state don't linger beside
// the new message.
void TikoAppUpdates::SetState(const char* state, std::string message) {
  State = TikoUpdateState{state, std::move(message), false, 0, 0};
}

void TikoAppUpdates::Initialise(bool automatic) {
  Automatic = automatic;
  initialised = true;
  try {
    bridge = Bridge::Find(PlatformClasses::Updates);
    Bridge::Call<void>(*bridge, "init", {Bridge::CurrentActivity()});
    InstalledCode = Bridge::Call<std::int32_t>(*bridge, "installedCode");
    std::string metadata = Bridge::Call<std::string>(*bridge, "metadata");
    if (!metadata.empty()) {
      auto info = JsonRead<AppUpdateInfo>(metadata);
      if (AppUpdateRules::Newer(info, InstalledCode, Server())) Available = info;
    }
  } catch (const std::exception& error) {
    // Failure at any step above, unreadable metadata included, drops the handle. Later calls then
    // take their path without a bridge instead of using a half-initialised class.
    bridge.reset();
    LogWarning(std::string("App-Update-Verbindung nicht verfügbar: ") + error.what());
    std::string page = AppUpdateRules::DownloadPage(Server());
    if (page.starts_with("https://")) page = page.substr(8);
    SetState("error", "Updates findest du weiterhin auf " + page + ".");
  }
  nextCheck = Now() + 2;
}

void TikoAppUpdates::Update() {
  if (!initialised || !foreground) return;
  Raise(Visibility);
  // An unset CanWork counts as no: neither checks nor polls run until the callback exists and
  // agrees.
  if (!CanWork || !CanWork()) return;
  float now = Now();
  if (!Checking && now >= nextCheck) {
    // Moved on before the check starts, so a failed check also waits the full interval.
    nextCheck = now + 600;
    StartRoutine(Check());
  }
  if (!Available || now < nextPoll) return;
  nextPoll = now + 1;
  if (bridge) {
    try {
      State = JsonRead<TikoUpdateState>(Bridge::Call<std::string>(*bridge, "state"));
    } catch (const std::exception& error) {
      LogWarning(std::string("Update-Status konnte nicht gelesen werden: ") + error.what());
      SetState("error", "Update-Status nicht verfügbar. Bitte erneut prüfen.");
    }
  }
  Raise(Changed);
  // Starts one automatic download per version code, so a download that falls back to "available"
  // isn't restarted at each poll.
  if (Automatic && autoStartedCode != Available->versionCode && State.state == "available") {
    autoStartedCode = Available->versionCode;
    Download(false);
  }
  // While CanNotify refuses, notifiedCode stays unchanged and the question is asked again at the
  // next poll.
  if (Available && notifiedCode != Available->versionCode && CanNotify && CanNotify()) {
    notifiedCode = Available->versionCode;
    Raise(Notify);
  }
}

// Skips the foreground and CanWork conditions of Update, and pushes the next regular check back by
// 600 s.
void TikoAppUpdates::CheckNow() {
  if (Checking) return;
  nextCheck = Now() + 600;
  StartRoutine(Check());
}

engine::Routine TikoAppUpdates::Check() {
  Checking = true;
  lastCheck = Now();
  Raise(Changed);
  engine::WebRequestOptions options;
  options.url = AppUpdateRules::ManifestUrl(Server()) + "?check=" + std::to_string(std::time(nullptr));
  options.timeoutSeconds = 12;
  options.headers = {{"Cache-Control", "no-cache"}};
  // One byte over the limit is enough to know the answer is too large.
  options.maxBytes = MaxManifestBytes + 1;
  auto request = engine::App::Current()->Web().Send(options);
  while (!request->IsFinished()) {
    if (request->BytesReceived() > MaxManifestBytes) {
      request->Abort();
      break;
    }
    co_await engine::NextFrame{};
  }
  std::optional<std::string> text;
  // The size is tested again because a request can finish between two frames with the one byte too
  // many.
  if (request->Succeeded() && request->BytesReceived() <= MaxManifestBytes) text = request->Body();
  request.reset();
  bool valid = false;
  if (text) {
    try {
      auto info = JsonRead<AppUpdateInfo>(*text);
      if (!AppUpdateRules::Valid(info, Server())) throw std::runtime_error("Ungültige Release-Daten");
      // Set before Accept, which may throw: an offer the platform refuses is logged but not shown
      // as a lost connection.
      valid = true;
      if (AppUpdateRules::Newer(info, InstalledCode, Server())) {
        // A manifest with a lower code than the update already held is ignored. An equal code is
        // accepted again, so a changed digest for the same version gets through.
        if (!Available || Available->versionCode <= info.versionCode) Accept(info);
      } else if (!Available) {
        SetState("idle", "Du spielst mit der aktuellen Version " + engine::App::Current()->VersionName() + ".");
      }
    } catch (const std::exception& error) {
      LogWarning(std::string("App-Update wurde nicht übernommen: ") + error.what());
    }
  }
  if (!valid && !Available) SetState("offline", "Gerade keine Verbindung. Beim nächsten Start wird erneut geprüft.");
  Checking = false;
  Raise(Changed);
}

// Returns false for a refusal, a failed call and a missing bridge alike; callers treat all three
// as "not started".
bool TikoAppUpdates::Ask(const char* method, bool argument, bool withArgument) {
  if (!bridge) return false;
  try {
    return withArgument ? Bridge::Call<bool>(*bridge, method, {argument}) : Bridge::Call<bool>(*bridge, method);
  } catch (const std::exception& error) {
    LogWarning(std::string("App-Update: ") + method + " fehlgeschlagen: " + error.what());
    return false;
  }
}

void TikoAppUpdates::Accept(const AppUpdateInfo& info) {
  bool offered = false;
  if (bridge) {
    try {
      offered = Bridge::Call<bool>(*bridge, "offer", {JsonDump(ToJson(info))});
    } catch (const std::exception& error) {
      LogWarning(std::string("App-Update: offer fehlgeschlagen: ") + error.what());
    }
  }
  // Thrown before Available changes, so a refused offer leaves the earlier update and its state in
  // place. Check catches it.
  if (!offered) throw std::logic_error("Android hat das Update-Angebot abgewiesen");
  bool sameCode = Available && Available->versionCode == info.versionCode;
  // The same code with the same digest keeps State, so a repeated check doesn't reset the display
  // of a running download.
  bool newDigest = !sameCode || Available->sha256 != info.sha256;
  Available = info;
  if (newDigest) SetState("available", "Neue Version " + info.version + " verfügbar.");
  nextPoll = 0;
  Raise(Changed);
}

void TikoAppUpdates::Download(bool allowMobile) {
  if (!Available) return;
  if (Ask("download", allowMobile, true)) {
    SetState("downloading", allowMobile ? "Update wird geladen …" : "Wird automatisch im WLAN geladen …");
    // The state set here is provisional; clearing nextPoll lets the next Update that may work
    // fetch the platform's own.
    nextPoll = 0;
  } else {
    SetState("error", "Update konnte nicht gestartet werden. Bitte erneut versuchen.");
  }
  Raise(Changed);
}

void TikoAppUpdates::Install() {
  if (!State.ready) return;
  if (Ask("install", false, false)) return;
  SetState("error", "Installation nicht verfügbar. Bitte neu laden.");
  Raise(Changed);
}

void TikoAppUpdates::AcknowledgeNotice() {
  if (Available) notifiedCode = Available->versionCode;
}

void TikoAppUpdates::SetAutomatic(bool enabled) {
  Automatic = enabled;
  // Forgets the last automatic start, so switching the option on again can start the same version
  // once more.
  if (enabled) autoStartedCode = 0;
  if (!enabled && Available && (State.state == "downloading" || State.state == "waiting")) {
    if (bridge) {
      try {
        Bridge::Call<void>(*bridge, "cancel");
      } catch (const std::exception& error) {
        LogWarning(std::string("App-Update: cancel fehlgeschlagen: ") + error.what());
      }
    }
    SetState("available", "Automatischer Download ausgeschaltet.");
  }
  nextPoll = 0;
  Raise(Changed);
}

void TikoAppUpdates::Foreground(bool value) {
  foreground = value;
  if (!value) return;
  float now = Now();
  nextPoll = 0;
  // Brings the next check forward to a second after the return, but not within 60 s of the last
  // one. With a check at 100 and the next due at 700, returning at 130 gives 160 and returning at
  // 500 gives 501.
  nextCheck = std::max(lastCheck + 60, std::min(nextCheck, now + 1));
}

}  // namespace tiko

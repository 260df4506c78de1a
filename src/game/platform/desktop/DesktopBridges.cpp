/*
 * Answers the game's platform calls on a desktop with recorded, adjustable results. Install builds
 * one object per class name from the settings, registers it with Bridge and keeps the whole set in
 * a static slot that Current reads. A call arrives in the object's Answer, which picks a branch by
 * method name, notes the request and returns what the public fields currently hold; a name without
 * a branch goes to Unknown. SettingsOf derives the settings from a running app and has to run
 * before Install.
 */
#include "game/platform/desktop/DesktopBridges.h"

#include "game/platform/desktop/DesktopShare.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "base/Errors.h"
#include "base/Json.h"
#include "engine/app/App.h"

namespace tiko {
namespace {

// A function-local static is built on first use, so the slot is ready whatever order static
// objects of other source files are initialised in.
std::unique_ptr<DesktopBridges>& Installed() {
  static std::unique_ptr<DesktopBridges> bridges;
  return bridges;
}

template <class T>
void RegisterShared(const char* name, const std::shared_ptr<T>& instance) {
  // The factory captures its own shared owner, so it hands out this same instance each time, and
  // the object lives on while the factory exists, even after the set in the slot was replaced.
  Bridge::Register(name, [instance] { return instance; });
}

// The keys have to match those in TikoUpdateState::Fields, since the update polls exchange this
// JSON.
std::string StateJson(const char* state, const char* message, bool ready, std::int64_t downloaded, std::int64_t total) {
  JsonValue value = JsonValue::object();
  value["state"] = state;
  value["message"] = message;
  value["ready"] = ready;
  value["downloaded"] = downloaded;
  value["total"] = total;
  return JsonDump(value);
}

// Splits at the first x, so "1080x1920" gives 1080 and 1920. A missing x, a side without leading
// digits ("x1920") or a side below 1 ("0x1920") gives nullopt.
std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  auto a = std::from_chars(text.data(), text.data() + x, w);
  auto b = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  if (a.ec != std::errc() || b.ec != std::errc() || w < 1 || h < 1) return std::nullopt;
  return std::make_pair(w, h);
}

}  // namespace

BridgeValue DesktopBridges::BootVideo::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  calls.emplace_back(method);
  if (method == "isShowing") return showing;
  if (method == "progress") {
    progress.push_back(Argument<float>(arguments, 0));
    return {};
  }
  if (method == "finish") return {};
  Unknown(method);
}

BridgeValue DesktopBridges::Display::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  // The value is dropped; the read only insists that argument 0 is there as an activity, which
  // both methods are given.
  Argument<HostActivity>(arguments, 0);
  // The rate is polled while a run plays: counted, not named in the call list.
  if (method == "supportedRate") {
    ++rateReads;
    // The lower of the two wins: a 120 Hz display under a cap of 60 answers 60, and a 60 Hz
    // display under a cap of 120 also answers 60.
    return static_cast<float>(std::min(refreshHz, Argument<std::int32_t>(arguments, 1)));
  }
  calls.emplace_back(method);
  if (method == "request") {
    requests.push_back(Argument<float>(arguments, 1));
    return {};
  }
  Unknown(method);
}

BridgeValue DesktopBridges::Metrics::Answer(std::string_view method, std::initializer_list<BridgeValue>) {
  calls.emplace_back(method);
  if (method == "realWidth") return realWidth;
  if (method == "realHeight") return realHeight;
  if (method == "maximumWidth") return maximumWidth;
  if (method == "maximumHeight") return maximumHeight;
  if (method == "rotation") return rotation;
  if (method == "sdkInt") return sdk;
  Unknown(method);
}

BridgeValue DesktopBridges::Haptics::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  // "play" runs on the judging path: it is counted, not named in the call list.
  if (method == "play") {
    plays.emplace_back(Argument<std::int32_t>(arguments, 0), Argument<std::int32_t>(arguments, 1));
    ++accepted;
    return {};
  }
  calls.emplace_back(method);
  if (method == "initialize") {
    Argument<HostActivity>(arguments, 0);
    return {};
  }
  if (method == "status") return status;
  if (method == "acceptedCount") return accepted;
  if (method == "cancel") {
    ++cancels;
    return {};
  }
  Unknown(method);
}

void DesktopBridges::Updates::ScriptDownload(std::int64_t total) {
  // Integer halving drops the remainder, so a total of 1001 first reports 500. The states are
  // appended, so a second call queues behind whatever the polls have not yet taken.
  script.push_back(StateJson("downloading", "", false, total / 2, total));
  script.push_back(StateJson("downloading", "", false, total, total));
  script.push_back(StateJson("verifying", "Update wird geprüft …", false, total, total));
  script.push_back(StateJson("idle", "Update ist bereit.", true, total, total));
}

BridgeValue DesktopBridges::Updates::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  calls.emplace_back(method);
  if (method == "init") {
    Argument<HostActivity>(arguments, 0);
    return {};
  }
  if (method == "installedCode") return installedCode;
  if (method == "metadata") return metadata;
  if (method == "offer") {
    std::string offer = Argument<std::string>(arguments, 0);
    // A new release (or a new digest of the same one) starts over as available; the same one
    // offered again keeps its progress.
    bool fresh = offers.empty() || JsonParse(offer).value("sha256", "") != JsonParse(offers.back()).value("sha256", "");
    // Stored only after the freshness test, which needs back() to be the previous offer. Refused
    // offers are stored too and count as the previous one next time.
    offers.push_back(offer);
    // While scripted states are waiting, current is left alone, because the next poll overwrites
    // it from the script.
    if (acceptOffers && script.empty() && fresh) current = StateJson("available", "", false, 0, 0);
    return acceptOffers;
  }
  if (method == "download") {
    downloads.push_back(Argument<bool>(arguments, 0));
    return acceptDownloads;
  }
  if (method == "state") {
    if (!script.empty()) {
      current = script.front();
      script.pop_front();
    }
    return current;
  }
  if (method == "install") {
    ++installs;
    return acceptInstall;
  }
  if (method == "cancel") {
    ++cancels;
    return {};
  }
  Unknown(method);
}

BridgeValue DesktopBridges::Context::Answer(std::string_view method, std::initializer_list<BridgeValue>) {
  calls.emplace_back(method);
  if (method != "filesDir") Unknown(method);
  // An unset folder is an exception and not an empty path, so a caller meets it as a failed
  // platform call.
  if (!filesDir) throw BridgeError("No files folder on this desktop (--files-dir)");
  return *filesDir;
}

// The lock is held while the listener runs, so "unregister" on another thread waits for a delivery
// in progress and none can start after it returns. The mutex is not recursive: a listener that
// registers, unregisters or asks Registered from inside Changed would deadlock. Because of the
// join, the caller must not hold a lock that Changed needs either.
void DesktopBridges::AudioFocus::PostFromLooper(std::int32_t code) {
  std::thread looper([this, code] {
    std::lock_guard<std::mutex> hold(lock_);
    if (listener_ != nullptr) listener_->Changed(code);
  });
  looper.join();
}

bool DesktopBridges::AudioFocus::Registered() {
  std::lock_guard<std::mutex> hold(lock_);
  return listener_ != nullptr;
}

BridgeValue DesktopBridges::AudioFocus::Answer(std::string_view method, std::initializer_list<BridgeValue> arguments) {
  // The call state is polled while a run plays: counted, not named in the call list.
  if (method == "getMode") {
    ++modeReads;
    return mode;
  }
  calls.emplace_back(method);
  if (method == "register") {
    Argument<HostActivity>(arguments, 0);
    auto* listener = Argument<PlatformListener*>(arguments, 1);
    if (listener == nullptr) throw BridgeError("register needs a listener");
    std::lock_guard<std::mutex> hold(lock_);
    // A plain pointer without ownership: the listener has to stay alive until "unregister" has
    // returned. A second "register" replaces the first listener.
    listener_ = listener;
    return {};
  }
  if (method == "unregister") {
    std::lock_guard<std::mutex> hold(lock_);
    listener_ = nullptr;
    return {};
  }
  if (method == "requestAudioFocus") {
    ++requests;
    return grant;
  }
  if (method == "abandonAudioFocusRequest") {
    ++abandons;
    return {};
  }
  Unknown(method);
}

DesktopBridges& DesktopBridges::Install(const DesktopSettings& settings) {
  auto bridges = std::make_unique<DesktopBridges>();
  bridges->bootVideo = std::make_shared<BootVideo>(PlatformClasses::BootVideo);
  bridges->display = std::make_shared<Display>(PlatformClasses::Display);
  bridges->display->refreshHz = settings.refreshHz;
  bridges->metrics = std::make_shared<Metrics>(PlatformClasses::DisplayMetrics);
  // Real and maximum sizes start out equal, so the game reads the same natural size on either side
  // of its SDK 30 check.
  bridges->metrics->realWidth = bridges->metrics->maximumWidth = settings.naturalWidth;
  bridges->metrics->realHeight = bridges->metrics->maximumHeight = settings.naturalHeight;
  bridges->metrics->rotation = settings.rotation;
  bridges->metrics->sdk = settings.sdk;
  bridges->haptics = std::make_shared<Haptics>(PlatformClasses::Haptics);
  bridges->updates = std::make_shared<Updates>(PlatformClasses::Updates);
  bridges->updates->installedCode = settings.installedCode;
  bridges->context = std::make_shared<Context>(PlatformClasses::Context);
  bridges->context->filesDir = settings.filesDir;
  bridges->audioFocus = std::make_shared<AudioFocus>(PlatformClasses::AudioFocus);
  RegisterShared(PlatformClasses::BootVideo, bridges->bootVideo);
  RegisterShared(PlatformClasses::Display, bridges->display);
  RegisterShared(PlatformClasses::DisplayMetrics, bridges->metrics);
  RegisterShared(PlatformClasses::Haptics, bridges->haptics);
  RegisterShared(PlatformClasses::Updates, bridges->updates);
  RegisterShared(PlatformClasses::Context, bridges->context);
  bridges->transfer = std::make_shared<Transfer>(PlatformClasses::Transfer);
  bridges->transfer->folder = settings.transferDir;
  bridges->transfer->cancel = settings.transferCancel;
  bridges->transfer->failWrite = settings.transferFailWrite;
  RegisterShared(PlatformClasses::AudioFocus, bridges->audioFocus);
  RegisterShared(PlatformClasses::Transfer, bridges->transfer);
  bridges->share = std::make_shared<DesktopShare>(PlatformClasses::Share, settings.dataDir, settings.shareFault);
  RegisterShared(PlatformClasses::Share, bridges->share);
  Installed() = std::move(bridges);
  return *Installed();
}

DesktopSettings DesktopBridges::SettingsOf(const engine::App& app) {
  // No flag fills rotation or sdk here, so they keep 0 and 30: the game sees an unturned display
  // and reads the maximum sizes.
  DesktopSettings settings;
  // Adding 0.5 before the cast rounds to the nearest whole rate: 59.94 becomes 60, where the cast
  // alone would give 59.
  settings.refreshHz = static_cast<int>(app.DisplayRefreshRate().Value() + 0.5);
  settings.naturalWidth = app.ScreenWidth();
  settings.naturalHeight = app.ScreenHeight();
  if (auto given = app.Options().Extra("--natural-size")) {
    auto size = ParseSize(*given);
    // A malformed size stops with an error and does not fall back on the window size set above.
    if (!size) throw ArgumentError("--natural-size takes WIDTHxHEIGHT: " + *given);
    std::tie(settings.naturalWidth, settings.naturalHeight) = *size;
  }
  // Stays empty without the flag, unlike the transfer folder, which has a default.
  settings.filesDir = app.Options().Extra("--files-dir");
  settings.installedCode = app.VersionCode();
  settings.transferDir = app.Options().Extra("--transfer-dir").value_or(app.DataPath() + "/transfer");
  settings.transferCancel = app.Options().HasExtra("--transfer-cancel");
  settings.transferFailWrite = app.Options().HasExtra("--transfer-fail-write");
  settings.dataDir = app.DataPath();
  settings.shareFault = app.Options().Extra("--share-fault").value_or("");
  return settings;
}

DesktopBridges* DesktopBridges::Current() { return Installed().get(); }

}  // namespace tiko

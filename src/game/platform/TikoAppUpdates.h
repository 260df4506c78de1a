#pragma once
// App updates from the game's web server: every ten minutes the update manifest is fetched and a
// valid newer release is handed to the app's updates class, which downloads, verifies and
// installs it; its state is polled once a second. Nothing runs while a run plays or is prepared.
// Every call into the updates class is guarded: a throwing call counts as a refusal with its
// error state.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/catalog/AppUpdateInfo.h"
#include "core/catalog/GameServer.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"

namespace tiko {

class PlatformClass;

struct TikoUpdateState {
  std::string state = "idle";
  std::string message;
  bool ready = false;
  std::int64_t downloaded = 0;
  std::int64_t total = 0;

  template <class F>
  void Fields(F& f) {
    f("state", state);
    f("message", message);
    f("ready", ready);
    f("downloaded", downloaded);
    f("total", total);
  }
};

class TikoAppUpdates : public engine::Behaviour {
 public:
  static constexpr std::int64_t MaxManifestBytes = 32768;

  std::optional<AppUpdateInfo> Available;
  TikoUpdateState State{"idle", "Die App prüft selbst auf neue Versionen.", false, 0, 0};
  bool Checking = false;
  bool Automatic = false;
  std::function<bool()> CanNotify, CanWork;
  std::function<void()> Changed, Notify, Visibility;
  std::int32_t InstalledCode = 129;

  void Initialise(bool automatic);
  void CheckNow();
  void Download(bool allowMobile);
  void Accept(const AppUpdateInfo& info);
  void AcknowledgeNotice();
  void Install();
  void SetAutomatic(bool enabled);
  // The game's web server of the settings.
  static GameServer Server();

 protected:
  void Update() override;
  void OnApplicationFocus(bool focused) override { Foreground(focused); }
  void OnApplicationPause(bool paused) override { Foreground(!paused); }
  void OnDestroy() override { bridge.reset(); }

 private:
  engine::Routine Check();
  void Judge(const std::string& text);
  void Foreground(bool value);
  void Raise(const std::function<void()>& action) const {
    if (action) action();
  }
  void SetState(const char* state, std::string message);
  // A guarded bool call: false when unbound or when the call throws.
  bool Ask(const char* method, bool argument, bool withArgument);

  float nextCheck = 0, nextPoll = 0, lastCheck = -1000;
  std::int32_t notifiedCode = 0, autoStartedCode = 0;
  bool foreground = true, initialised = false;
  std::shared_ptr<PlatformClass> bridge;
};

}  // namespace tiko

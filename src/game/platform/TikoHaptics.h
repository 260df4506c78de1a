#pragma once
// Short vibration patterns through the app's haptics class: five patterns (0 tick, 1 ordinary
// hit, 2 strong hit, 3 gesture completed or revive, 4 hold tick) in two strengths. The first
// failure switches haptics off until the app starts again; input goes on as before.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/scene/Behaviour.h"

namespace tiko {

class PlatformClass;

class TikoHaptics : public engine::Behaviour {
 public:
  void PlayPattern(bool enabled, int style, int pattern);
  void Play(bool enabled, int style, bool start) { PlayPattern(enabled, style, start ? 0 : 1); }
  int Status() const;
  std::string Description() const;
  int AcceptedCount() const;
  int Requests() const { return requests_; }
  int LastPattern() const { return lastPattern_; }

 protected:
  void Awake() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override { bridge.reset(); }

 private:
  std::shared_ptr<PlatformClass> bridge;
  bool failed = false;
  int requests_ = 0;
  int lastPattern_ = 0;
};

}  // namespace tiko

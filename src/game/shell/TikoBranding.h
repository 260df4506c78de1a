#pragma once
// The game's title in its two variants, chosen by the profile's branding setting, and a label
// that keeps its text equal to the current title.

#include <string>

#include "base/Event.h"
#include "engine/scene/Behaviour.h"

namespace engine {
class Text;
}

namespace tiko {

class TikoBranding {
 public:
  static inline std::string Variant = "zelm";
  static inline tiko::Event<> Changed;

  static std::string Title() { return Variant == "gosk" ? "OSTRABEL GOSK" : "OSTRABEL ZELM"; }
  // Exactly "gosk" chooses it; anything else (null included) chooses "zelm".
  static void Select(const std::string* value);
  static void Select(const std::string& value) { Select(&value); }
};

class TikoBrandingLabel : public engine::Behaviour {
 public:
  engine::Text* label = nullptr;
  void Refresh();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  tiko::Event<>::Token token_ = 0;
  bool subscribed_ = false;
};

// A timing log line for start-up steps.
class TikoBootTrace {
 public:
  static void Mark(const std::string& step);
};

}  // namespace tiko

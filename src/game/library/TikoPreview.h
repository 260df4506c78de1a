#pragma once
// Stand-in song preview recording its calls: silent; the real preview replaces it under the same
// name.

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoPreview : public engine::Behaviour {
 public:
  bool Enabled = true;
  float Volume = 0.65f;
  std::string Message;
  std::vector<std::string> Calls;

  void Configure(bool enabled, float volume) {
    Enabled = enabled;
    Volume = volume;
    Calls.push_back("Configure");
  }
  void Stop(bool immediate) { Calls.push_back(immediate ? "Stop immediate" : "Stop"); }
  bool Audible() const { return false; }
  bool Requested() const { return false; }
};

}  // namespace tiko

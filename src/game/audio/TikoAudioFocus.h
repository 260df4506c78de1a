#pragma once
// Stand-in audio focus recording its calls: focus is always granted; the real focus bridge
// replaces it under the same name.

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoAudioFocus : public engine::Behaviour {
 public:
  std::vector<std::string> Calls;
  bool Request() {
    Calls.push_back("Request");
    return true;
  }
  void Release() { Calls.push_back("Release"); }
};

}  // namespace tiko

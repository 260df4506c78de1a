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
  bool Acquire() {
    Calls.push_back("Acquire");
    return !Refuse;
  }
  void Release() { Calls.push_back("Release"); }
  // A loss since the last call; tests set LossPending.
  bool ConsumeLoss() {
    bool loss = LossPending;
    LossPending = false;
    return loss;
  }
  bool Refuse = false, LossPending = false;
};

}  // namespace tiko

#pragma once
// Stand-in celebration sounds recording their calls: only the gain; the real cues replace it under
// the same name.

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoCelebrationAudio : public engine::Behaviour {
 public:
  float Gain = 1;
  std::vector<std::string> Calls;
  void StopAll() { Calls.push_back("StopAll"); }
  void Cue(const std::string& name, float intensity) {
    (void)intensity;
    Calls.push_back("Cue " + name);
  }
};

}  // namespace tiko

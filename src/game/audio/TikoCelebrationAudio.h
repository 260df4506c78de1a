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
  // The named cue at Gain x intensity; the rank is not used. The stand-in records the name.
  void Cue(const std::string& name, int rank, float intensity) {
    (void)rank;
    LastCue = name;
    LastIntensity = intensity;
    Calls.push_back("Cue " + name);
  }
  void StopRoll() { Calls.push_back("StopRoll"); }
  std::string LastCue;
  float LastIntensity = 0;
  // The rank-ignoring form.
  void Cue(const std::string& name, float intensity) { Cue(name, 0, intensity); }
};

}  // namespace tiko

#pragma once
// Stand-in stage lyric band recording its calls: only the switch; the real band replaces it under
// the same name.

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoStageLyrics : public engine::Behaviour {
 public:
  bool Enabled = true;
};

}  // namespace tiko

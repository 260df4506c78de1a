#pragma once
// Stand-in package store recording its calls: nothing installed; the real store replaces it under
// the same name.

#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"

namespace tiko {

class TikoPackages : public engine::Behaviour {
 public:
  std::vector<std::string> Calls;
  void Cancel() { Calls.push_back("Cancel"); }
};

}  // namespace tiko

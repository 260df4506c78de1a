#pragma once
// A key among the loads still running, taken out again however the loading routine ends (also
// when it is stopped), so a later request never waits for a load that is gone.

#include <set>
#include <string>

namespace tiko {

struct LoadingMark {
  std::set<std::string>& loading;
  std::string id;
  ~LoadingMark() { loading.erase(id); }
};

}  // namespace tiko

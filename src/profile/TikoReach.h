#pragma once
// How far the player got into one chart.

#include <string>

namespace tiko {

struct TikoReach {
  std::string key;      // the record key with ":reach" in place of ":score-5"
  double fraction = 0;  // furthest point reached, as a fraction of the chart's duration

  template <class F>
  void Fields(F& f) {
    f("key", key);
    f("fraction", fraction);
  }
  bool operator==(const TikoReach&) const = default;
};

}  // namespace tiko

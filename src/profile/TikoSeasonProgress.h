#pragma once
// The state of the 28-day season pass.

#include <cstdint>
#include <vector>

namespace tiko {

struct TikoSeasonProgress {
  std::int32_t season = 0;
  std::int32_t points = 0;
  std::vector<std::int32_t> tiers;  // tiers already rewarded

  template <class F>
  void Fields(F& f) {
    f("season", season);
    f("points", points);
    f("tiers", tiers);
  }
  bool operator==(const TikoSeasonProgress&) const = default;
};

}  // namespace tiko

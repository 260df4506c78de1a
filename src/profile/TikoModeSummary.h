#pragma once
// A summary of one play mode (arcade cut or full song), built on demand from the records.

#include <array>
#include <cstdint>

namespace tiko {

struct TikoModeSummary {
  std::int32_t Medals = 0;              // song-and-difficulty pairs with a medal
  std::int32_t Combo = 0;               // best combo
  std::int32_t Clears = 0;              // runs without a miss
  std::array<std::int32_t, 4> Ranks{};  // pairs per best medal 1..4

  bool operator==(const TikoModeSummary&) const = default;
};

}  // namespace tiko

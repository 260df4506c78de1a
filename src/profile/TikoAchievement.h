#pragma once
// One trophy: paid once with its V reward when its condition first holds.

#include <cstdint>
#include <string>

namespace tiko {

struct TikoAchievement {
  TikoAchievement(std::string id, std::string title, std::string hint, std::int32_t reward)
      : Id(std::move(id)), Title(std::move(title)), Hint(std::move(hint)), Reward(reward) {}

  std::string Id;
  std::string Title;  // German trophy name
  std::string Hint;   // German description of the condition
  std::int32_t Reward;
};

}  // namespace tiko

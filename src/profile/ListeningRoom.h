#pragma once
// One listening room: a turntable scene of the room shop and the season rewards.

#include <cstdint>
#include <string>

namespace tiko {

struct ListeningRoom {
  ListeningRoom(std::string id, std::string name, std::string detail, std::int32_t cost)
      : Id(std::move(id)), Name(std::move(name)), Detail(std::move(detail)), Cost(cost) {}

  std::string Id;
  std::string Name;
  std::string Detail;  // one-line description
  std::int32_t Cost;   // 0: free
};

}  // namespace tiko

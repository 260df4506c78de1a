#pragma once
// The server's answer to a leaderboard entry.

#include <cstdint>
#include <string>

namespace tiko {

struct CompetitionReceipt {
  bool ok = false;
  std::string tx;  // the entry's transaction id
  std::string message;
  std::int32_t reward = 0;  // V paid for the entry
  std::int32_t cost = 0;
  std::int32_t claimed = 0;  // positive when the entry topped the live bounty

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("tx", tx);
    f("message", message);
    f("reward", reward);
    f("cost", cost);
    f("claimed", claimed);
  }
  bool operator==(const CompetitionReceipt&) const = default;
};

}  // namespace tiko

#pragma once
// The server's answer to a wish, bounty or shout.

#include <cstdint>
#include <string>

namespace tiko {

struct ArenaReceipt {
  bool ok = false;
  std::string tx;       // the action's transaction id
  std::string chat;     // "posted", "cooldown", "no_live_chat" or another outcome
  std::string message;  // German text for the player
  std::string error;    // error code of a refused action
  std::int32_t cost = 0;
  std::int32_t reward = 0;
  std::int32_t eventId = 0;

  template <class F>
  void Fields(F& f) {
    f("ok", ok);
    f("tx", tx);
    f("chat", chat);
    f("message", message);
    f("error", error);
    f("cost", cost);
    f("reward", reward);
    f("eventId", eventId);
  }
  bool operator==(const ArenaReceipt&) const = default;
};

}  // namespace tiko

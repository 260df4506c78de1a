#pragma once
// The one V-costing online action that waits for the server's receipt. An empty one (no kind, no
// transaction id) means none is pending.

#include <cstdint>
#include <string>

namespace tiko {

struct ArenaPending {
  std::string kind;       // "wish", "bounty" or "shout"
  std::string json;       // the request body as JSON
  std::string tx;         // transaction id
  std::int32_t cost = 0;  // V reserved for it

  template <class F>
  void Fields(F& f) {
    f("kind", kind);
    f("json", json);
    f("tx", tx);
    f("cost", cost);
  }
  bool operator==(const ArenaPending&) const = default;
};

}  // namespace tiko

#pragma once
// One settled online action in the wallet history.

#include <cstdint>
#include <string>

namespace tiko {

struct ArenaWalletEntry {
  std::string kind;
  std::string song;
  std::string utc;  // ISO 8601 round-trip time
  std::string run;
  std::string chat;  // outcome of the chat post
  std::int32_t before = 0;
  std::int32_t after = 0;
  std::int32_t change = 0;

  template <class F>
  void Fields(F& f) {
    f("kind", kind);
    f("song", song);
    f("utc", utc);
    f("run", run);
    f("chat", chat);
    f("before", before);
    f("after", after);
    f("change", change);
  }
  bool operator==(const ArenaWalletEntry&) const = default;
};

}  // namespace tiko

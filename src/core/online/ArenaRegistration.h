#pragma once
// The body of the arena's session route: the device's arena identity. The token is a secret: it
// is sent only in this body and the Authorization header, never logged.

#include <string>

namespace tiko {

struct ArenaRegistration {
  std::string client;  // 32 lower-case hex digits
  std::string token;   // 64 lower-case hex digits

  template <class F>
  void Fields(F& f) {
    f("client", client);
    f("token", token);
  }
  bool operator==(const ArenaRegistration&) const = default;
};

}  // namespace tiko

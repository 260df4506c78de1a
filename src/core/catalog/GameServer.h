#pragma once
// The game's web server as the rules that trust addresses see it: one configured host over https,
// on the default port unless configured otherwise (the local stand-in runs on a high port).

#include <string>

#include "base/Address.h"

namespace tiko {

struct GameServer {
  std::string host;
  int port = 443;

  // "https://" + host, with ":" + port when it is not the default.
  std::string Origin() const {
    return "https://" + host + (port == DefaultPort("https") ? "" : ":" + std::to_string(port));
  }
  // Only this server over https: no user information, query, fragment, backslash, percent escape
  // or dot segment.
  AddressRule StrictRule() const {
    AddressRule rule;
    rule.host = host;
    rule.port = port;
    return rule;
  }
};

}  // namespace tiko

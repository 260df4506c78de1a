#pragma once
// An HTTPS client of the stand-in server on 127.0.0.1 that checks the server's certificate, by
// default against the server's own CA.

#include <httplib.h>

#include <chrono>
#include <memory>

#include "server/StandInServer.h"

namespace tiko::server {

inline std::unique_ptr<httplib::SSLClient> LoopbackClient(const StandInServer& server, bool trusted = true,
                                                          std::chrono::seconds readTimeout = std::chrono::seconds(10)) {
  auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", server.Port());
  client->enable_server_certificate_verification(true);
  if (trusted) client->set_ca_cert_path(server.CaFile().c_str());
  client->set_read_timeout(readTimeout);
  return client;
}

}  // namespace tiko::server

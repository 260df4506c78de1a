#pragma once
// cpp-httplib's TLS server reads a request's whole header block, however long, before any handler
// sees it: a client sending header lines without end makes it hold them all. This server reads
// each connection through a stream that ends a header block at the limits, so no connection holds
// more than the limits allow; the request then reports the cut and is answered 431.

//
// Connections are accepted on the listening thread and wait at a gate until their client sends, so
// idle connections hold no worker; the TLS handshake then has a short time of its own.

#include <httplib.h>

#include <cstddef>
#include <memory>
#include <string>

#include "server/ConnectionGate.h"

namespace tiko::server {

struct HeaderLimits {
  std::size_t count;  // header fields
  std::size_t bytes;  // the request line and the header lines together
};

class LimitedTlsServer : public httplib::SSLServer {
 public:
  LimitedTlsServer(const std::string& certificate, const std::string& privateKey, HeaderLimits limits,
                   ConnectionLimits connections);
  ~LimitedTlsServer() override;

  // After binding: a listen queue that takes a burst of connections (the library's is 5).
  void WidenBacklog();
  // After the listening thread ended: closes the waiting connections and joins the workers.
  void CloseConnections();
  std::size_t HeldConnections() const { return gate_->Held(); }

  // Whether the header block of this request was cut at a limit (its connection closes after the
  // answer).
  static bool HeadersCut(const httplib::Request& request);

 private:
  bool process_and_close_socket(socket_t socket) override;
  void ServeConnection(socket_t socket);
  bool Handshake(SSL* ssl, socket_t socket) const;
  void Serve(SSL* ssl, socket_t socket);
  bool AwaitRequest(SSL* ssl, socket_t socket) const;

  HeaderLimits limits_;
  ConnectionLimits connections_;
  std::unique_ptr<ConnectionGate> gate_;
};

}  // namespace tiko::server

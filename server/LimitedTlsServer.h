#pragma once
// cpp-httplib's TLS server reads a request's whole header block, however long, before any handler
// sees it: a client sending header lines without end makes it hold them all. This server reads
// each connection through a stream that ends a header block at the limits, so no connection holds
// more than the limits allow; the request then reports the cut and is answered 431.

#include <httplib.h>

#include <cstddef>
#include <string>

namespace tiko::server {

struct HeaderLimits {
  std::size_t count;  // header fields
  std::size_t bytes;  // the request line and the header lines together
};

class LimitedTlsServer : public httplib::SSLServer {
 public:
  LimitedTlsServer(const std::string& certificate, const std::string& privateKey, HeaderLimits limits);

  // Whether the header block of this request was cut at a limit (its connection closes after the
  // answer).
  static bool HeadersCut(const httplib::Request& request);

 private:
  bool process_and_close_socket(socket_t socket) override;
  void Serve(SSL* ssl, socket_t socket);
  bool AwaitRequest(SSL* ssl, socket_t socket) const;

  HeaderLimits limits_;
};

}  // namespace tiko::server

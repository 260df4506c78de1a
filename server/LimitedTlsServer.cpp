#include "server/LimitedTlsServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>

namespace tiko::server {
namespace {

// Put in place of what a cut header block had left: the end of its line and an empty line.
constexpr std::string_view kBlockEnd = "\r\n\r\n";

void Endpoint(socket_t socket, bool remote, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  auto* raw = reinterpret_cast<sockaddr*>(&address);
  if ((remote ? ::getpeername(socket, raw, &length) : ::getsockname(socket, raw, &length)) != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

bool Ready(socket_t socket, short events, int milliseconds) {
  pollfd entry{socket, events, 0};
  return ::poll(&entry, 1, milliseconds) > 0 && (entry.revents & events) != 0;
}

int Clamped(std::size_t size) { return static_cast<int>(std::min<std::size_t>(size, INT_MAX)); }

// One TLS connection. While a request's header block is read it counts lines and bytes; at a limit
// it ends the block in place of the rest and reads nothing more from the client.
class LimitedStream final : public httplib::Stream {
 public:
  LimitedStream(SSL* ssl, socket_t socket, HeaderLimits limits, int timeoutMs)
      : ssl_(ssl), socket_(socket), limits_(limits), timeoutMs_(timeoutMs) {}

  void StartRequest() {
    inHeaders_ = true;
    lines_ = lineBytes_ = headerBytes_ = 0;
  }
  bool Cut() const { return cut_; }

  // After a cut: drops what the client still sends, so it can finish sending and read the answer;
  // gives up after a while, so a client that never stops cannot hold the connection.
  void DropTheRest() const {
    char scratch[16 * 1024];
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until && (::SSL_pending(ssl_) > 0 || Ready(socket_, POLLIN, 200)))
      if (::SSL_read(ssl_, scratch, sizeof(scratch)) <= 0) return;
  }

  bool is_readable() const override { return ::SSL_pending(ssl_) > 0 || Ready(socket_, POLLIN, timeoutMs_); }
  bool is_writable() const override { return Ready(socket_, POLLOUT, timeoutMs_); }

  ssize_t read(char* data, size_t size) override {
    if (cut_) return EndBlock(data, size);
    if (!is_readable()) return -1;
    int got = ::SSL_read(ssl_, data, Clamped(size));
    if (got <= 0) return -1;
    return inHeaders_ ? Follow(data, static_cast<std::size_t>(got)) : got;
  }

  ssize_t write(const char* data, size_t size) override {
    if (!is_writable()) return -1;
    int put = ::SSL_write(ssl_, data, Clamped(size));
    return put <= 0 ? -1 : put;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Endpoint(socket_, true, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Endpoint(socket_, false, ip, port); }
  socket_t socket() const override { return socket_; }

 private:
  // Follows the header block through bytes just read; returns how many of them to hand on.
  ssize_t Follow(char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      ++headerBytes_;
      if (data[i] == '\n') {
        if (lineBytes_ == 0 && lines_ > 0) {
          inHeaders_ = false;  // the empty line: what follows is the body
          return static_cast<ssize_t>(size);
        }
        ++lines_;
        lineBytes_ = 0;
      } else if (data[i] != '\r') {
        ++lineBytes_;
      }
      if (headerBytes_ > limits_.bytes || lines_ > limits_.count + 1) {  // + 1: the request line
        cut_ = true;
        return i > 0 ? static_cast<ssize_t>(i) : EndBlock(data, size);
      }
    }
    return static_cast<ssize_t>(size);
  }

  ssize_t EndBlock(char* data, std::size_t size) {
    std::size_t count = std::min(size, kBlockEnd.size() - ended_);
    std::memcpy(data, kBlockEnd.data() + ended_, count);
    ended_ += count;
    return static_cast<ssize_t>(count);  // 0 once handed out: the client's side reads as closed
  }

  SSL* ssl_;
  socket_t socket_;
  HeaderLimits limits_;
  int timeoutMs_;
  bool inHeaders_ = true;
  bool cut_ = false;
  std::size_t lines_ = 0, lineBytes_ = 0, headerBytes_ = 0, ended_ = 0;
};

// Runs each accepted connection's task at once on the listening thread: the task only hands the
// socket to the gate.
class AtOnce final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> task) override { task(); }
  void shutdown() override {}
};

void SetBlocking(socket_t socket, bool blocking) {
  const int flags = ::fcntl(socket, F_GETFL, 0);
  ::fcntl(socket, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

}  // namespace

LimitedTlsServer::LimitedTlsServer(const std::string& certificate, const std::string& privateKey, HeaderLimits limits,
                                   ConnectionLimits connections)
    : httplib::SSLServer(certificate.c_str(), privateKey.c_str()),
      limits_(limits),
      connections_(connections),
      gate_(std::make_unique<ConnectionGate>(connections, [this](int socket) { ServeConnection(socket); })) {
  new_task_queue = [] { return new AtOnce; };
}

LimitedTlsServer::~LimitedTlsServer() { CloseConnections(); }

void LimitedTlsServer::WidenBacklog() {
  if (svr_sock_ != INVALID_SOCKET) ::listen(svr_sock_, SOMAXCONN);
}

void LimitedTlsServer::CloseConnections() { gate_->Stop(); }

bool LimitedTlsServer::HeadersCut(const httplib::Request& request) {
  const auto* stream = request.ssl ? static_cast<const LimitedStream*>(SSL_get_app_data(request.ssl)) : nullptr;
  return stream && stream->Cut();
}

// Waits for the next request of a kept-alive connection, and gives up when the server stops.
bool LimitedTlsServer::AwaitRequest(SSL* ssl, socket_t socket) const {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  while (svr_sock_ != INVALID_SOCKET && std::chrono::steady_clock::now() < until) {
    if (::SSL_pending(ssl) > 0 || Ready(socket, POLLIN, 50)) return true;
  }
  return false;
}

void LimitedTlsServer::Serve(SSL* ssl, socket_t socket) {
  const int timeoutMs = static_cast<int>(read_timeout_sec_ * 1000 + read_timeout_usec_ / 1000);
  LimitedStream stream(ssl, socket, limits_, timeoutMs);
  SSL_set_app_data(ssl, &stream);
  bool closed = false;
  for (std::size_t left = keep_alive_max_count_; left > 0 && !closed && !stream.Cut(); --left) {
    if (!AwaitRequest(ssl, socket)) break;
    stream.StartRequest();
    if (!process_request(stream, left == 1, closed, [ssl](httplib::Request& request) { request.ssl = ssl; })) break;
  }
  if (stream.Cut()) stream.DropTheRest();
  SSL_set_app_data(ssl, nullptr);
}

// On the listening thread: small answers leave at once (without TCP_NODELAY each one would wait for
// the client's delayed acknowledgement), and the connection waits at the gate.
bool LimitedTlsServer::process_and_close_socket(socket_t socket) {
  int yes = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
  gate_->Admit(socket);
  return true;
}

// The whole handshake, however the client paces its bytes, ends within the handshake time.
bool LimitedTlsServer::Handshake(SSL* ssl, socket_t socket) const {
  const auto until = std::chrono::steady_clock::now() + connections_.handshake;
  SetBlocking(socket, false);
  bool done = false;
  for (;;) {
    const int result = ::SSL_accept(ssl);
    if (result == 1) {
      done = true;
      break;
    }
    const int error = ::SSL_get_error(ssl, result);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if ((error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) || left.count() <= 0) break;
    if (!Ready(socket, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, static_cast<int>(left.count()))) break;
  }
  SetBlocking(socket, true);
  return done;
}

// On a worker, once the client sent its first bytes.
void LimitedTlsServer::ServeConnection(socket_t socket) {
  // Reads and writes of the blocking socket after the handshake; these bound how long they stall.
  timeval readTimeout{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)};
  timeval writeTimeout{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof(readTimeout));
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof(writeTimeout));
  SSL* ssl = ::SSL_new(ssl_context());
  if (ssl && ::SSL_set_fd(ssl, socket) == 1 && Handshake(ssl, socket)) {
    Serve(ssl, socket);
    ::SSL_shutdown(ssl);
  }
  ::SSL_free(ssl);
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

}  // namespace tiko::server

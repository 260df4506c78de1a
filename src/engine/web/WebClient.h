#pragma once
// HTTPS requests that never block the main thread: libcurl's multi interface, polled once per
// frame. TLS verification is always on (the trusted CA file is a setting), a redirect is a
// failure, a size cap is enforced while the body arrives, and nothing retries by itself.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Routine.h"

namespace engine {

class WebRequest;

struct WebRequestOptions {
  std::string method = "GET";  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The whole request may take this long; 0: no total limit (large files on slow links rely on
  // the connect and stall limits instead).
  double timeoutSeconds = 30;
  // Limits of their own, 0 for none: establishing the connection, and a transfer during which not
  // one byte arrives for this long (whole seconds, rounded up).
  double connectSeconds = 0;
  double stallSeconds = 0;
  std::int64_t maxBytes = 0;  // 0: no cap
  std::string toFile;         // "": the body stays in memory
  // Called once on the main thread when the request has ended, whatever its outcome, its file
  // closed: lets work that follows a download start without waiting for the next frame.
  std::function<void(const WebRequest&)> onFinished;
};

enum class WebState { Pending, Done, Failed, Aborted };

// The longest time-out a request keeps: 2^31 − 1 ms (about 24.8 days), the most a 32-bit long
// holds, so it means "no time-out" on every platform curl runs on.
inline constexpr long kMaxWebTimeoutMs = 2147483647L;
// The time-out in whole milliseconds: at least 1 ms (zero, negative and tiny values), at most
// kMaxWebTimeoutMs (huge values and infinity); none for NaN, which a request refuses.
std::optional<long> WebTimeoutMilliseconds(double seconds);

// Why a request did not succeed, so callers decide by kind and never read the client's text.
enum class WebFailure {
  None,       // pending, or a 2xx answer
  Transport,  // no connection, TLS refused, connection cut before the announced length
  TimedOut,   // the total or the connect limit passed
  Stalled,    // no byte arrived for the stall limit
  OverCap,    // the body outgrew maxBytes
  Redirect,   // a 3xx answer (never followed)
  Status,     // any other non-2xx answer
  Aborted,    // Abort was called
};

class WebClient;

// One request. Done means an answer arrived (any status); Succeeded also needs a 2xx status.
// Routines wait for it with co_await WaitFor{request}; stopping the routine aborts it.
class WebRequest : public Pending {
 public:
  bool IsDone() const override { return IsFinished(); }
  WebState State() const noexcept { return state_; }
  bool IsFinished() const noexcept { return state_ != WebState::Pending; }
  bool Succeeded() const noexcept { return state_ == WebState::Done && status_ >= 200 && status_ < 300; }
  int Status() const noexcept { return status_; }
  const std::string& Error() const noexcept { return error_; }
  WebFailure Failure() const noexcept { return failure_; }
  const std::string& Body() const noexcept { return body_; }
  std::int64_t BytesReceived() const noexcept { return received_; }
  const WebRequestOptions& Options() const noexcept { return options_; }
  // Ends the transfer now; a file being written is removed.
  void Abort() override;

  ~WebRequest() override;

 private:
  friend class WebClient;
  explicit WebRequest(WebRequestOptions options) : options_(std::move(options)) {}
  void Finish(WebState state, WebFailure failure, std::string error);
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);

  WebRequestOptions options_;
  WebClient* client_ = nullptr;
  void* easy_ = nullptr;
  void* headerList_ = nullptr;
  std::FILE* file_ = nullptr;
  WebState state_ = WebState::Pending;
  WebFailure failure_ = WebFailure::None;
  int status_ = 0;
  std::string error_;
  std::string body_;
  std::int64_t received_ = 0;
  bool overCap_ = false;
};

class WebClient {
 public:
  // caFile: the PEM file of trusted authorities; "" uses the system's.
  explicit WebClient(std::string caFile = "");
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts a request; it progresses only inside Poll. A bad option fails the request at once.
  std::shared_ptr<WebRequest> Send(WebRequestOptions options);
  // Moves every transfer on without waiting and finishes those that ended.
  void Poll();
  // Spends the time until `until` moving the transfers on as their data arrives (a frame's idle
  // time, so a download does not stall between frames), then returns; sleeps when none is running.
  void PollUntil(std::chrono::steady_clock::time_point until);
  std::size_t ActiveCount() const noexcept { return active_.size(); }
  // Moves the transfers on until every request has ended, or `limitSeconds` of wall time passed or
  // a stop signal came (false then). For a host that runs frames on a virtual clock and lets no
  // game time pass while an answer is on its way; never called by a frame.
  bool WaitForAnswers(double limitSeconds);

  // The network-reachability answer; the desktop stand-in is reachable unless a test says not.
  bool Reachable() const noexcept { return reachable_; }
  void SetReachable(bool reachable) noexcept { reachable_ = reachable; }

 private:
  friend class WebRequest;
  void Detach(WebRequest& request);
  void Complete(WebRequest& request, int curlCode);

  std::string caFile_;
  void* multi_ = nullptr;
  std::vector<std::shared_ptr<WebRequest>> active_;
  bool reachable_ = true;
};

}  // namespace engine

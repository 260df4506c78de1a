/*
 * Runs several curl transfers through one multi handle, on whichever thread calls Poll. Send
 * checks the options, builds an easy handle and adds the request to active_, whose shared pointer
 * keeps it alive while curl holds its raw address. Poll moves the transfers on, during which
 * OnData stores the bytes, and passes ended ones to Complete, which turns curl's code and the HTTP
 * status into an outcome. Finish then detaches the request from the client before it runs the
 * callback, so curl no longer knows the request by then.
 */
#include "engine/web/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>

#include "engine/app/StopSignal.h"
#include "engine/web/SecureTransfer.h"

namespace engine {
namespace {

CURL* Easy(void* handle) { return static_cast<CURL*>(handle); }
CURLM* Multi(void* handle) { return static_cast<CURLM*>(handle); }

// curl reports every limit as one time-out: a request that never connected, or ran its whole
// total, timed out; one that connected and ended earlier was stopped by the stall limit.
WebFailure TimeOutKind(const WebRequestOptions& options, CURL* easy) {
  // The TLS connect time stays 0 until the handshake is done. With a 30 s total and a 5 s stall
  // limit, a time-out at 12 s on an open connection is a stall, while one at 29.98 s passes 30 ×
  // 0.999 = 29.97 and counts as the total limit.
  double connected = 0, total = 0;
  curl_easy_getinfo(easy, CURLINFO_APPCONNECT_TIME, &connected);
  curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME, &total);
  if (options.stallSeconds <= 0 || connected <= 0) return WebFailure::TimedOut;
  if (options.timeoutSeconds > 0 && total >= options.timeoutSeconds * 0.999) return WebFailure::TimedOut;
  return WebFailure::Stalled;
}

}  // namespace

std::optional<long> WebTimeoutMilliseconds(double seconds) {
  // NaN compares false with both bounds, so the clamp would let it through to the cast. Otherwise
  // 0.0004 s gives 0.4 and is raised to 1 ms.
  if (std::isnan(seconds)) return std::nullopt;
  // Clamped while still a double: converting an out-of-range double to an integer is undefined.
  double milliseconds = std::clamp(seconds * 1000.0, 1.0, static_cast<double>(kMaxWebTimeoutMs));
  return static_cast<long>(milliseconds);
}

WebRequest::~WebRequest() {
  if (file_) std::fclose(file_);
}

void WebRequest::Abort() {
  // A request that has ended keeps its first outcome, and its callback does not run again.
  if (state_ != WebState::Pending) return;
  Finish(WebState::Aborted, WebFailure::Aborted, "aborted");
}

void WebRequest::Finish(WebState state, WebFailure failure, std::string error) {
  // Null when Send refuses a request before curl has it. Detaching drops the client's reference,
  // so the caller must hold one of its own until this method returns.
  if (client_) client_->Detach(*this);
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  // A 404 is Done too, but its body is not the wanted download, so that file is removed as well.
  bool keepFile = state == WebState::Done && status_ >= 200 && status_ < 300;
  if (!options_.toFile.empty() && !keepFile) std::remove(options_.toFile.c_str());
  state_ = state;
  failure_ = failure;
  error_ = std::move(error);
  // Runs last, so the callback sees the final state and a closed file. The member is emptied
  // before the call, which makes a second run impossible.
  if (options_.onFinished) std::exchange(options_.onFinished, nullptr)(*this);
}

std::size_t WebRequest::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto& request = *static_cast<WebRequest*>(self);
  std::size_t bytes = size * count;
  // A piece that would pass the cap is refused whole: with a cap of 1000 and 900 received, 200
  // more bytes leave the count at 900.
  if (request.options_.maxBytes > 0 &&
      request.received_ + static_cast<std::int64_t>(bytes) > request.options_.maxBytes) {
    request.overCap_ = true;
    return 0;  // makes curl end the transfer with a write error
  }
  request.received_ += static_cast<std::int64_t>(bytes);
  // A short write, as on a full disk, returns fewer bytes than curl offered, and curl then ends
  // the transfer with an error.
  if (request.file_) return std::fwrite(data, 1, bytes, request.file_);
  request.body_.append(data, bytes);
  return bytes;
}

WebClient::WebClient(std::string caFile) : caFile_(std::move(caFile)) {
  InitialiseTransfers();
  multi_ = curl_multi_init();
}

WebClient::~WebClient() {
  for (auto& request : std::vector(active_)) request->Abort();  // the copy keeps each alive while it ends
  // The aborts come first because easy handles have to leave the multi handle before it is
  // destroyed.
  curl_multi_cleanup(Multi(multi_));
}

std::shared_ptr<WebRequest> WebClient::Send(WebRequestOptions options) {
  std::shared_ptr<WebRequest> request(new WebRequest(std::move(options)));
  const auto& o = request->options_;
  if (o.method != "GET" && o.method != "POST") {
    request->Finish(WebState::Failed, WebFailure::Transport, "unsupported method " + o.method);
    return request;
  }
  // A time-out of 0 becomes 1 ms here but means no limit, so the value is applied below only when
  // the option is above 0.
  std::optional<long> timeoutMs = WebTimeoutMilliseconds(o.timeoutSeconds);
  if (!timeoutMs) {
    request->Finish(WebState::Failed, WebFailure::Transport, "time-out is not a number");
    return request;
  }
  if (!o.toFile.empty()) {
    request->file_ = std::fopen(o.toFile.c_str(), "wb");
    if (!request->file_) {
      request->Finish(WebState::Failed, WebFailure::Transport, "cannot write " + o.toFile);
      return request;
    }
  }
  CURL* easy = curl_easy_init();
  request->easy_ = easy;
  ConfigureSecureTransfer(easy, o.url, caFile_);
  if (o.timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, *timeoutMs);
  if (o.connectSeconds > 0)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, WebTimeoutMilliseconds(o.connectSeconds).value_or(1));
  if (o.stallSeconds > 0) {
    // curl's low-speed check: fewer than one byte per second over the whole window.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounds 2.5 s up to 3, as curl takes whole seconds; the upper bound keeps the cast within a
    // 32-bit long.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::ceil(std::min(o.stallSeconds, 2.0e6))));
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, request.get());
  // Refuses an announced length above the cap before the body arrives; OnData counts the real
  // bytes for answers that announce none.
  if (o.maxBytes > 0) curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxBytes));
  if (o.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(o.body.size()));
    // curl keeps this pointer without copying, so it must point into the request's own options,
    // which live as long as the transfer.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, o.body.data());
  }
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : o.headers) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  // A header without a value removes curl's own "Expect: 100-continue", which could delay a larger
  // body while waiting for the server's consent.
  if (o.method == "POST") headers = curl_slist_append(headers, "Expect:");
  request->headerList_ = headers;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // Set only once the handle is complete, since a non-null client_ makes Finish detach it from
  // curl.
  request->client_ = this;
  curl_multi_add_handle(Multi(multi_), easy);
  active_.push_back(request);
  return request;
}

void WebClient::Poll() {
  if (active_.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Searched afresh for each message, because a callback run by Complete may send or abort
    // requests and so change active_.
    auto it = std::find_if(active_.begin(), active_.end(),
                           [&](const auto& request) { return request->easy_ == message->easy_handle; });
    if (it == active_.end()) continue;
    auto held = *it;  // finishing detaches the request from active_
    Complete(*held, message->data.result);
  }
}

namespace {

// Moves the client's transfers on as their data arrives until none is running, `until` has come or
// a stop signal arrived; true when none is running. Short waits, so a signal is seen soon.
bool PollWhileActive(WebClient& client, void* multi, std::chrono::steady_clock::time_point until) {
  using Clock = std::chrono::steady_clock;
  // Polls once even when the deadline has already passed.
  client.Poll();
  for (auto now = Clock::now(); now < until && client.ActiveCount() > 0 && StopSignal::Received() == 0;
       now = Clock::now()) {
    // 16 ms left gives a wait of at most 5 ms; 0.4 ms truncates to 0 and is raised to 1, which
    // avoids spinning.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    curl_multi_poll(Multi(multi), nullptr, 0, static_cast<int>(std::clamp<long long>(left, 1, 5)), nullptr);
    client.Poll();
  }
  return client.ActiveCount() == 0;
}

}  // namespace

bool WebClient::WaitForAnswers(double limitSeconds) {
  const auto limit =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(limitSeconds));
  return PollWhileActive(*this, multi_, std::chrono::steady_clock::now() + limit);
}

void WebClient::PollUntil(std::chrono::steady_clock::time_point until) {
  PollWhileActive(*this, multi_, until);
  // Covers the time left when the transfers end early or a stop signal breaks the loop; returns at
  // once if the deadline has passed.
  std::this_thread::sleep_until(until);
}

void WebClient::Complete(WebRequest& request, int curlCode) {
  long status = 0;
  // The status and times must be read before Finish, which destroys the easy handle.
  curl_easy_getinfo(Easy(request.easy_), CURLINFO_RESPONSE_CODE, &status);
  request.status_ = static_cast<int>(status);
  // Tested first, since a refusal by OnData reaches here as a plain write error and would
  // otherwise count as Transport.
  if (request.overCap_ || curlCode == CURLE_FILESIZE_EXCEEDED) {
    request.Finish(WebState::Failed, WebFailure::OverCap, "size limit exceeded");
  } else if (curlCode == CURLE_OPERATION_TIMEDOUT) {
    request.Finish(WebState::Failed, TimeOutKind(request.options_, Easy(request.easy_)),
                   curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
  } else if (curlCode != CURLE_OK) {
    request.Finish(WebState::Failed, WebFailure::Transport, curl_easy_strerror(static_cast<CURLcode>(curlCode)));
  } else if (status >= 300 && status < 400) {
    request.Finish(WebState::Failed, WebFailure::Redirect, "redirect refused");
  } else if (status >= 200 && status < 300) {
    request.Finish(WebState::Done, WebFailure::None, "");
  } else {
    request.Finish(WebState::Done, WebFailure::Status, "HTTP " + std::to_string(status));
  }
}

void WebClient::Detach(WebRequest& request) {
  // The order matters: the handle leaves the multi handle before its cleanup, and the header list
  // is freed only when no handle uses it.
  curl_multi_remove_handle(Multi(multi_), Easy(request.easy_));
  curl_easy_cleanup(Easy(request.easy_));
  curl_slist_free_all(static_cast<curl_slist*>(request.headerList_));
  request.easy_ = nullptr;
  request.headerList_ = nullptr;
  request.client_ = nullptr;
  auto it = std::find_if(active_.begin(), active_.end(), [&](const auto& held) { return held.get() == &request; });
  if (it != active_.end()) active_.erase(it);  // may release the last reference: nothing follows
}

}  // namespace engine

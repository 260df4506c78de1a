/*
 * Runs one blocking curl transfer on a thread started by the constructor. While Run waits in
 * curl_easy_perform, curl calls OnData with body bytes and OnProgress at intervals, and either can
 * end the transfer through its return value. Run then turns the flags, the status and curl's code
 * into the end state. Other threads see the stream only through atomics and the locked error text.
 */
#include "engine/web/WebStream.h"

#include <curl/curl.h>

#include <chrono>
#include <type_traits>

#include "engine/web/SecureTransfer.h"
#include "engine/web/WebClient.h"

namespace engine {
namespace {

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "the progress callback's signature");

std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

WebStream::WebStream(WebStreamOptions options, Sink sink) : options_(std::move(options)), sink_(std::move(sink)) {
  InitialiseTransfers();
  // Started in the constructor's body, when the members Run uses already exist.
  thread_ = std::thread([this] { Run(); });
}

WebStream::~WebStream() { Close(); }

void WebStream::Close() {
  // Set before the join, so the callbacks can see it and end the transfer. A second call finds
  // nothing to join; the stream's own thread must not call this, as it cannot join itself.
  closing_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
}

std::string WebStream::Error() const {
  std::lock_guard lock(errorLock_);
  return error_;
}

void WebStream::Fail(std::string error) {
  {
    std::lock_guard lock(errorLock_);
    error_ = std::move(error);
  }
  // Stored after the text, so a reader that sees Failed also finds the error.
  end_.store(End::Failed, std::memory_order_release);
}

double WebStream::SinceLastByte() const { return static_cast<double>(SteadyNs() - lastByteNs_) * 1e-9; }

void WebStream::Run() {
  CURL* easy = curl_easy_init();
  easy_ = easy;
  ConfigureSecureTransfer(easy, options_.url, options_.caFile);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, WebTimeoutMilliseconds(options_.connectSeconds).value_or(1));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebStream::OnData);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  // curl leaves progress calls off by default; without them a silent connection could notice
  // neither Close nor a stall.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &WebStream::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  char detail[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
  // Starts the stall clock before the first byte, so a server that never sends one is caught too.
  lastByteNs_ = SteadyNs();
  CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  status_.store(static_cast<int>(status), std::memory_order_release);
  // Closing goes first because its abort looks like a curl error. The status precedes the code for
  // the same reason: OnData refuses a 404 body, and "HTTP 404" says more than a write error.
  if (Closing()) {
    end_.store(End::Closed, std::memory_order_release);
  } else if (status != 0 && status != 200) {
    Fail("HTTP " + std::to_string(status));
  } else if (stalled_.load()) {
    Fail("no data for " + std::to_string(options_.stallSeconds) + " s");
  } else if (code != CURLE_OK) {
    Fail(detail[0] ? std::string(detail) : std::string(curl_easy_strerror(code)));
  } else {
    end_.store(End::Finished, std::memory_order_release);
  }
}

std::size_t WebStream::OnData(char* data, std::size_t size, std::size_t count, void* self) {
  auto& stream = *static_cast<WebStream*>(self);
  std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(static_cast<CURL*>(stream.easy_), CURLINFO_RESPONSE_CODE, &status);
  if (stream.Closing() || status != 200) return 0;  // an error page is no stream
  stream.received_.fetch_add(static_cast<std::int64_t>(bytes), std::memory_order_acq_rel);
  stream.sink_(reinterpret_cast<const std::uint8_t*>(data), bytes);
  stream.lastByteNs_ = SteadyNs();  // after the sink: its backpressure is no stall
  // Checked again because the sink may have returned only on account of Close.
  return stream.Closing() ? 0 : bytes;
}

int WebStream::OnProgress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
  auto& stream = *static_cast<WebStream*>(self);
  if (stream.Closing()) return 1;
  if (stream.options_.stallSeconds > 0 && stream.SinceLastByte() > stream.options_.stallSeconds) {
    stream.stalled_.store(true);
    return 1;
  }
  return 0;
}

}  // namespace engine

#pragma once
// An endless GET on a thread of its own (a radio stream): the body's bytes go to a callback as
// they arrive, on that thread. The transfer is the web client's (https only, TLS verified against
// the trusted CA, a redirect fails); it fails on any status but 200, when connecting takes too long
// and when no byte arrives for the stall limit. Close() aborts the transfer and joins the thread.
//
// Backpressure: the callback may block (the stream then waits for it); the time it blocks does
// not count as a stall.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

struct WebStreamOptions {
  std::string url;
  std::string caFile;  // "": the system's authorities
  double connectSeconds = 10;
  double stallSeconds = 10;
};

class WebStream {
 public:
  // Called on the stream's thread with each piece of the body.
  using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;
  enum class End { Running, Finished, Failed, Closed };

  WebStream(WebStreamOptions options, Sink sink);
  ~WebStream();
  WebStream(const WebStream&) = delete;
  WebStream& operator=(const WebStream&) = delete;

  // Aborts the transfer (a blocked sink must return by itself: see Closing()) and joins.
  void Close();
  // True once Close() was asked: a blocking sink returns when it sees this.
  bool Closing() const noexcept { return closing_.load(std::memory_order_acquire); }

  // Finished: the server ended the body; Failed: see Error(). Readable from any thread.
  End State() const noexcept { return end_.load(std::memory_order_acquire); }
  int Status() const noexcept { return status_.load(std::memory_order_acquire); }
  std::int64_t BytesReceived() const noexcept { return received_.load(std::memory_order_acquire); }
  // "" unless Failed: what went wrong, in the client library's words or "HTTP <status>".
  std::string Error() const;

 private:
  void Run();
  void Fail(std::string error);
  static std::size_t OnData(char* data, std::size_t size, std::size_t count, void* self);
  static int OnProgress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
  double SinceLastByte() const;

  WebStreamOptions options_;
  Sink sink_;
  std::atomic<bool> closing_{false};
  std::atomic<End> end_{End::Running};
  std::atomic<int> status_{0};
  std::atomic<std::int64_t> received_{0};
  std::atomic<bool> stalled_{false};
  void* easy_ = nullptr;         // the stream thread's own
  std::int64_t lastByteNs_ = 0;  // the stream thread's own
  mutable std::mutex errorLock_;
  std::string error_;
  std::thread thread_;
};

}  // namespace engine

#pragma once
// Where accepted connections wait for their client's first bytes without holding a worker: one
// thread watches every waiting socket, and only a socket with bytes to read goes on to a worker. A
// connection that sends nothing is closed after a short while; more waiting connections from one
// address, or more connections than the server holds at all, close the oldest waiting ones first,
// so idle connections can never keep a working client out.

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tiko::server {

struct ConnectionLimits {
  std::size_t held = 512;       // connections at once, waiting or served; more close the oldest waiting one
  std::size_t perAddress = 64;  // waiting connections from one address; more close its oldest
  std::size_t workers = 64;     // connections served at once; more wait in turn
  std::chrono::milliseconds firstBytes{5000};  // how long a connection may wait without sending (it holds no worker)
  std::chrono::milliseconds handshake{3000};   // how long its TLS handshake may take once it sent (on a worker)
};

class ConnectionGate {
 public:
  // serve: runs on a worker with a socket whose client has sent; it closes the socket.
  ConnectionGate(ConnectionLimits limits, std::function<void(int socket)> serve);
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Takes an accepted socket (closed here when the gate is stopped).
  void Admit(int socket);
  // Closes every waiting connection, lets the served ones end and joins the threads.
  void Stop();

  // Connections now waiting, and held in all (waiting, in turn or served).
  std::size_t Waiting() const;
  std::size_t Held() const;

 private:
  struct Waiter {
    std::uint64_t serial;  // tells a socket from a later one that reuses its number
    int socket;
    std::string address;
    std::chrono::steady_clock::time_point until;
  };
  void Watch();
  void Work();
  void DropOldestWaiting(const std::string& address);  // under the lock; "" for any address
  void Wake() const;
  std::vector<int> TakeReadyOrExpired();  // under the lock

  ConnectionLimits limits_;
  std::function<void(int)> serve_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::list<Waiter> waiting_;  // oldest first
  std::deque<int> inTurn_;
  std::size_t served_ = 0;
  std::size_t idleWorkers_ = 0;
  std::uint64_t admitted_ = 0;
  bool stopping_ = false;
  int wake_[2] = {-1, -1};
  std::thread watcher_;
  std::vector<std::thread> workers_;
};

}  // namespace tiko::server

/*
 * Keeps accepted sockets in a list until their clients send, then queues them for workers that run
 * the given callback. Admit adds to the list and wakes the watcher thread through a pipe; the
 * watcher polls the sockets, queues those with events, starts workers when none is idle and closes
 * sockets whose time ran out. One mutex guards the list, the queue and the counters, and it is
 * released during the poll and the callback. Stop joins the watcher first and the workers after
 * it.
 */
#include "server/ConnectionGate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace tiko::server {
namespace {

std::string PeerAddress(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET)
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof(text));
  else if (address.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text, sizeof(text));
  return text;
}

void Close(int socket) {
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

// The floor of 0 matters because poll takes a negative timeout as forever; the ceiling makes the
// watcher look again at least once a second. With 5000 ms left this gives 1000, and 20 ms past the
// time it gives 0.
int MillisecondsUntil(std::chrono::steady_clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 1000));
}

}  // namespace

ConnectionGate::ConnectionGate(ConnectionLimits limits, std::function<void(int)> serve)
    : limits_(limits), serve_(std::move(serve)) {
  // Without a pipe the gate still works: poll skips a negative descriptor and Wake writes nothing,
  // so the watcher notices a new socket once its timeout of at most a second ends.
  if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  watcher_ = std::thread([this] { Watch(); });
}

ConnectionGate::~ConnectionGate() {
  Stop();
  for (int end : wake_)
    if (end >= 0) ::close(end);
}

void ConnectionGate::Admit(int socket) {
  const std::string address = PeerAddress(socket);
  std::lock_guard lock(mutex_);
  if (stopping_) return Close(socket);
  const auto fromAddress = static_cast<std::size_t>(
      std::count_if(waiting_.begin(), waiting_.end(), [&](const Waiter& waiter) { return waiter.address == address; }));
  // Only waiting sockets count here, not those in turn or served. At a limit of 64, the 65th from
  // one address closes that address's oldest, and the count stays at 64.
  if (fromAddress >= limits_.perAddress) DropOldestWaiting(address);
  if (waiting_.size() + inTurn_.size() + served_ >= limits_.held) DropOldestWaiting("");
  // Everything held is being served: the newcomer is the one turned away.
  if (waiting_.size() + inTurn_.size() + served_ >= limits_.held) return Close(socket);
  waiting_.push_back({++admitted_, socket, address, std::chrono::steady_clock::now() + limits_.firstBytes});
  Wake();
}

void ConnectionGate::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    for (const Waiter& waiter : waiting_) Close(waiter.socket);
    waiting_.clear();
  }
  Wake();
  // The watcher is joined before the workers are collected because it is the one that adds to
  // workers_. With both gone, inTurn_ can be emptied below without the lock.
  if (watcher_.joinable()) watcher_.join();
  ready_.notify_all();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
  for (int socket : inTurn_) Close(socket);
  inTurn_.clear();
}

std::size_t ConnectionGate::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

std::size_t ConnectionGate::Held() const {
  std::lock_guard lock(mutex_);
  return waiting_.size() + inTurn_.size() + served_;
}

void ConnectionGate::DropOldestWaiting(const std::string& address) {
  auto oldest = std::find_if(waiting_.begin(), waiting_.end(),
                             [&](const Waiter& waiter) { return address.empty() || waiter.address == address; });
  if (oldest == waiting_.end()) return;
  Close(oldest->socket);
  waiting_.erase(oldest);
}

void ConnectionGate::Wake() const {
  const char byte = 1;
  // A full pipe already holds a wake-up for the watcher.
  if (wake_[1] >= 0 && ::write(wake_[1], &byte, 1) < 0) return;
}

// Polls every waiting socket; one with bytes (or a hang-up) goes in turn for a worker, one whose
// time ran out is closed.
void ConnectionGate::Watch() {
  std::vector<pollfd> polled;
  std::vector<std::uint64_t> serials;  // of polled[i + 1]
  for (;;) {
    int timeout = 1000;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      polled.assign(1, pollfd{wake_[0], POLLIN, 0});
      serials.clear();
      for (const Waiter& waiter : waiting_) {
        polled.push_back({waiter.socket, POLLIN, 0});
        serials.push_back(waiter.serial);
        timeout = std::min(timeout, MillisecondsUntil(waiter.until));
      }
    }
    ::poll(polled.data(), polled.size(), timeout);
    char drained[64];
    while (::read(wake_[0], drained, sizeof(drained)) > 0) {
    }
    // A socket closed meanwhile (an evicted one) reports POLLNVAL; it is gone from the list.
    std::set<std::uint64_t> events;
    // Matched by serial, not descriptor: if socket 9 was evicted during the poll and a new
    // connection got number 9, the old event must not count for the new one.
    for (std::size_t i = 1; i < polled.size(); ++i)
      if (polled[i].revents != 0 && (polled[i].revents & POLLNVAL) == 0) events.insert(serials[i - 1]);
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      auto event = events.find(it->serial);
      if (event == events.end() && now < it->until) {
        ++it;
        continue;
      }
      // Bytes win over the clock: a socket that sent just as its time ran out is still served.
      if (event != events.end()) {
        inTurn_.push_back(it->socket);
        if (idleWorkers_ == 0 && workers_.size() < limits_.workers) workers_.emplace_back([this] { Work(); });
        ready_.notify_one();
      } else {
        Close(it->socket);
      }
      it = waiting_.erase(it);
    }
  }
}

void ConnectionGate::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idleWorkers_;
    ready_.wait(lock, [this] { return stopping_ || !inTurn_.empty(); });
    --idleWorkers_;
    if (stopping_) return;
    const int socket = inTurn_.front();
    inTurn_.pop_front();
    // Taken from the queue and counted as served under one lock, so Held never misses a socket on
    // its way to the callback.
    ++served_;
    lock.unlock();
    serve_(socket);
    lock.lock();
    --served_;
  }
}

}  // namespace tiko::server

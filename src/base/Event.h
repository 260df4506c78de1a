#pragma once
// A multicast notification. Raising calls a snapshot of the subscribers taken when the raise
// starts, so a handler may subscribe, unsubscribe or raise again without disturbing the loop:
// handlers added during a raise are called from the next raise on; handlers removed during a
// raise are still called in that raise if they were in its snapshot.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tiko {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Subscribe(Handler handler) {
    Token token = ++lastToken_;
    entries_.push_back({token, std::make_shared<Handler>(std::move(handler))});
    return token;
  }

  // Returns whether the token was subscribed.
  bool Unsubscribe(Token token) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->token == token) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }

  void Raise(Args... args) const {
    if (entries_.empty()) return;
    auto snapshot = entries_;
    for (auto& entry : snapshot) (*entry.handler)(args...);
  }

  void Clear() { entries_.clear(); }
  bool Empty() const noexcept { return entries_.empty(); }
  std::size_t Count() const noexcept { return entries_.size(); }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Entry> entries_;
  Token lastToken_ = 0;
};

}  // namespace tiko

#pragma once
// A multicast notification. Raising calls a snapshot of the subscribers taken when the raise
// starts, so a handler may subscribe, unsubscribe or raise again without disturbing the loop:
// handlers added during a raise are called from the next raise on; handlers removed during a
// raise are still called in that raise if they were in its snapshot.

#include <algorithm>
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
    Writable().push_back({token, std::make_shared<const Handler>(std::move(handler))});
    return token;
  }

  // Returns whether the token was subscribed.
  bool Unsubscribe(Token token) {
    if (!entries_) return false;
    auto found = std::find_if(entries_->begin(), entries_->end(), [token](const Entry& e) { return e.token == token; });
    if (found == entries_->end()) return false;
    auto index = found - entries_->begin();  // Writable may swap in a copy
    auto& list = Writable();
    list.erase(list.begin() + index);
    return true;
  }

  // The snapshot is the list itself, shared: a change during a raise copies the list first, so
  // a raise never copies or allocates.
  void Raise(Args... args) const {
    if (!entries_ || entries_->empty()) return;
    std::shared_ptr<const List> snapshot = entries_;
    for (const Entry& entry : *snapshot) (*entry.handler)(args...);
  }

  void Clear() { entries_.reset(); }
  bool Empty() const noexcept { return Count() == 0; }
  std::size_t Count() const noexcept { return entries_ ? entries_->size() : 0; }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<const Handler> handler;
  };
  using List = std::vector<Entry>;

  // The list to change: in place when no raise holds it, else a fresh copy.
  List& Writable() {
    if (!entries_)
      entries_ = std::make_shared<List>();
    else if (entries_.use_count() > 1)
      entries_ = std::make_shared<List>(*entries_);
    return *entries_;
  }

  std::shared_ptr<List> entries_;
  Token lastToken_ = 0;
};

}  // namespace tiko

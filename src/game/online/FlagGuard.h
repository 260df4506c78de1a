#pragma once
// Sets a busy flag for a task's scope and clears it however the task ends: returning, throwing,
// or stopped with its routine (stopping destroys the routine's frame).

namespace tiko {

class FlagGuard {
 public:
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace tiko

#pragma once
// A copy of a short index list taken before a walk whose steps may change the list (a settled note
// leaves it, an event handler calls back into its owner). Short lists stay on the stack, so the
// per-frame walk allocates nothing.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace tiko {

class IndexSnapshot {
 public:
  explicit IndexSnapshot(const std::vector<int>& source) : size_(source.size()) {
    if (size_ <= local_.size()) {
      std::copy(source.begin(), source.end(), local_.begin());
      data_ = local_.data();
    } else {
      spill_.assign(source.begin(), source.end());
      data_ = spill_.data();
    }
  }
  IndexSnapshot(const IndexSnapshot&) = delete;
  IndexSnapshot& operator=(const IndexSnapshot&) = delete;

  std::size_t size() const noexcept { return size_; }
  int operator[](std::size_t i) const noexcept { return data_[i]; }

 private:
  std::array<int, 16> local_;  // filled up to size_ only
  std::vector<int> spill_;
  const int* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace tiko

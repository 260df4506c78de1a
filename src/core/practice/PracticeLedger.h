#pragma once
// Per practice slice, while the app runs: how often it was practised, the last and the best
// attempt. Holds at most MaxKeys slices; a new slice beyond that pushes out the one recorded first.

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/practice/PracticeAttempt.h"
#include "core/practice/PracticeReview.h"

namespace tiko {

class PracticeLedger {
 public:
  static constexpr std::size_t MaxKeys = 24;

  struct Entry {
    int Count = 0;
    std::optional<PracticeAttempt> Last;
    std::optional<PracticeAttempt> Best;
  };

  // The key of one practice slice: the nine values joined by "|", numbers culture-free.
  static std::string Key(std::string_view song, std::string_view recording, std::string_view revision, int difficulty,
                         bool arcade, double origin, double start, double end, int count);

  // Records an attempt and reviews it; nothing is recorded for an empty key, an attempt without
  // contacts or with a non-finite accuracy.
  std::optional<PracticeReview> Record(const std::string& key, const PracticeAttempt& attempt);

  const Entry* Find(const std::string& key) const;
  std::size_t Size() const noexcept { return entries_.size(); }

 private:
  std::unordered_map<std::string, Entry> entries_;
  std::deque<std::string> order_;
};

}  // namespace tiko

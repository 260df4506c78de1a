#pragma once
// The answer to a recorded practice attempt: how often the slice was practised now, and the
// current, previous and best attempts.

#include <optional>

#include "core/practice/PracticeAttempt.h"

namespace tiko {

struct PracticeReview {
  int Number = 0;
  PracticeAttempt Current;
  std::optional<PracticeAttempt> Previous;  // absent for the first attempt
  PracticeAttempt Best;
};

}  // namespace tiko

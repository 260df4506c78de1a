#pragma once
// One practice attempt of a practice slice.

namespace tiko {

struct PracticeAttempt {
  double Accuracy = 0;  // percent
  int Misses = 0;
  int Combo = 0;     // the attempt's best combo
  int Contacts = 0;  // judged contacts

  bool operator==(const PracticeAttempt&) const = default;
};

}  // namespace tiko

#pragma once
// Running statistics of a player's timing errors (Welford's update): mean, spread, whether the
// measurement can be trusted, and the offset to adopt with the text of the button that offers it.

#include <string>

namespace tiko {

class TimingMeasurement {
 public:
  // Adds one timing error in seconds; non-finite errors and errors beyond a Good hit are ignored.
  void Add(double error);

  int Count() const noexcept { return count_; }
  double Mean() const noexcept { return mean_; }
  // Sample standard deviation; 0 with fewer than two values.
  double Spread() const;
  bool Reliable() const;
  // The offset to adopt when the player's offset is now current: clamped to ±0.3 s, whole
  // milliseconds with ties to the even millisecond.
  double Offset(double current) const;
  std::string ActionLabel(double current) const;
  // Whole milliseconds with an explicit sign ("+8 ms", "−12 ms" with a true minus sign, "0 ms").
  static std::string SignedMilliseconds(double seconds);

 private:
  int count_ = 0;
  double mean_ = 0;
  double squaredDeviation_ = 0;
};

}  // namespace tiko

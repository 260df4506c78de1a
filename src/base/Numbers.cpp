/*
 * Rounds doubles and keeps 32-bit integer results from wrapping. The rounding functions that take
 * a digit count scale the value by a power of ten, call the whole-number version and scale back.
 * Checked arithmetic works in 64 bits and ends in one narrowing function that throws, while the
 * saturating variant clamps instead. No state is kept between calls.
 */
#include "base/Numbers.h"

namespace tiko {

double RoundHalfEven(double value) noexcept {
  if (!std::isfinite(value)) return value;
  // nearbyint follows the current rounding mode, which is round-to-nearest-even by default;
  // compute explicitly so no caller's mode can change a score.
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff > 0.5) return floor + 1.0;
  if (diff < 0.5) return floor;
  // Only exact halves get here. 2.5 has floor 2, which is even, and stays 2; 3.5 goes from 3 to 4;
  // -2.5 has floor -3, where fmod gives -1, so it becomes -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

double RoundHalfAway(double value) noexcept { return std::round(value); }

namespace {
double Power10(int digits) noexcept {
  double scale = 1.0;
  for (int i = 0; i < digits; ++i) scale *= 10.0;
  return scale;
}
}  // namespace

double RoundHalfEven(double value, int digits) noexcept {
  if (digits <= 0) return RoundHalfEven(value);
  double scale = Power10(digits);
  // The tie is judged on the scaled product: 0.125 to 2 digits becomes 12.5, then 12, then 0.12.
  // RoundHalfAway gives 0.13.
  return RoundHalfEven(value * scale) / scale;
}

double RoundHalfAway(double value, int digits) noexcept {
  if (digits <= 0) return RoundHalfAway(value);
  double scale = Power10(digits);
  return RoundHalfAway(value * scale) / scale;
}

std::int32_t CheckedToInt32(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throw OverflowError();
  return static_cast<std::int32_t>(value);
}

std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) { return CheckedToInt32(static_cast<std::int64_t>(a) + b); }

std::int32_t CheckedSub(std::int32_t a, std::int32_t b) { return CheckedToInt32(static_cast<std::int64_t>(a) - b); }

// Widening one operand first makes the multiplication 64-bit; the largest product, 2^62, still
// fits.
std::int32_t CheckedMul(std::int32_t a, std::int32_t b) { return CheckedToInt32(static_cast<std::int64_t>(a) * b); }

std::int32_t CheckedToInt32(double value) {
  if (!std::isfinite(value)) throw OverflowError();
  double truncated = std::trunc(value);
  // Both bounds are exact doubles. Testing after truncation lets 2147483647.9 through as
  // 2147483647.
  if (truncated < -2147483648.0 || truncated > 2147483647.0) throw OverflowError();
  return static_cast<std::int32_t>(truncated);
}

std::int32_t SaturateToInt32(std::int64_t value) noexcept {
  if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace tiko

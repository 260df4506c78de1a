#pragma once
// Number rules shared by every layer: .NET-style rounding, checked 32-bit arithmetic that raises
// OverflowError, finiteness tests and clamping.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/Errors.h"

namespace tiko {

inline bool IsFinite(double value) noexcept { return std::isfinite(value); }
inline bool IsFinite(float value) noexcept { return std::isfinite(value); }

// value limited to [low, high], for low <= high. Unlike std::clamp a NaN comes out as high, so a
// curve fed a broken time shows its end state instead of passing the NaN on.
template <std::floating_point T>
constexpr T Clamp(T value, std::type_identity_t<T> low, std::type_identity_t<T> high) noexcept {
  const T capped = value < high ? value : high;
  return low < capped ? capped : low;
}
template <std::floating_point T>
constexpr T Clamp01(T value) noexcept {
  return Clamp(value, T{0}, T{1});
}

// Round to the nearest integer, halves to the even neighbour (Math.Round's default).
double RoundHalfEven(double value) noexcept;
// Round to the nearest integer, halves away from zero.
double RoundHalfAway(double value) noexcept;
// Round to a number of fraction digits, halves to even / away (Math.Round(value, digits)).
double RoundHalfEven(double value, int digits) noexcept;
double RoundHalfAway(double value, int digits) noexcept;

// Checked 32-bit arithmetic: raise OverflowError outside the int32 range.
std::int32_t CheckedAdd(std::int32_t a, std::int32_t b);
std::int32_t CheckedSub(std::int32_t a, std::int32_t b);
std::int32_t CheckedMul(std::int32_t a, std::int32_t b);
// Narrow a 64-bit integer to 32 bits, raising OverflowError when it does not fit.
std::int32_t CheckedToInt32(std::int64_t value);
// A double to int32 as a checked C# cast does: truncates toward zero; NaN, infinity or a value
// outside the range raises OverflowError.
std::int32_t CheckedToInt32(double value);
// Saturating narrowing for counters that must never wrap.
std::int32_t SaturateToInt32(std::int64_t value) noexcept;

}  // namespace tiko

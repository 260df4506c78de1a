#pragma once
// Result numbers as the player reads them: German thousands separators and a decimal comma.

#include <cmath>
#include <cstdint>
#include <string>

#include "base/NumberFormat.h"
#include "base/Numbers.h"

namespace tiko::results {

inline std::string Grouped(std::int64_t value) { return NumberFormat::ForCulture("de-DE").Format(value, "N0"); }

// Tenths of a percent written with one decimal and a comma: 314 -> "31,4".
inline std::string Tenths(std::int64_t tenths) {
  bool negative = tenths < 0;
  std::int64_t magnitude = negative ? -tenths : tenths;
  return (negative ? "-" : "") + std::to_string(magnitude / 10) + "," + std::to_string(magnitude % 10);
}

inline std::int64_t ToTenths(double percent) { return static_cast<std::int64_t>(RoundHalfEven(percent * 10)); }
inline std::string OneDecimal(double percent) { return Tenths(ToTenths(percent)); }
// A chapter or a place with at least two digits: 6 -> "06".
inline std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return value >= 0 && value < 10 ? "0" + text : text;
}
inline std::int32_t RoundEven(double value) { return static_cast<std::int32_t>(RoundHalfEven(value)); }

}  // namespace tiko::results

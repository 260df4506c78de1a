#pragma once
// Number formatting as the platform's number-to-text conversion does it, for the cultures the game
// shows: the invariant culture (files, keys, logs), German "de-DE" (texts for the player) and the
// device's culture (a setting, German unless it says otherwise).
//
// Formats:
// - "G" (also "" and "R"): the shortest text that reads back as the same value; scientific
//   notation ("1E+17", "1E-05") once the integer part would need more than 17 digits (9 for float,
//   or the value's own digit count when larger; so 1E+16 is still written out in full) or the value
//   is below 0.0001. "Gn" rounds to n significant digits and goes scientific past n integer digits.
// - "Fn" and "Nn" (n fraction digits, 2 when omitted): the exact binary value rounded to n digits,
//   halves to even; "N" adds group separators. A negative value that rounds to zero keeps its sign
//   ("-0").
// - Custom formats made of sections separated by ';' (positive;negative;zero), the placeholders
//   '0' and '#', '.', ',' (grouping, or scaling by 1000 right before the point), '%', '‰',
//   "E0"/"E+0"/"E-0", quoted '…' "…" and \-escaped literals and any other text. A double is first cut
//   to 15 significant digits (float: 7) and then rounded to the format's places with halves away
//   from zero, so "0.0" of 0.35 gives 0.4 while "N1" of 0.35 gives 0.3 (the double lies just below
//   0.35). A value that rounds to zero takes the zero section when there is one.
// - Integers format exactly; "D" and "Dn" write plain digits (at least n).
// NaN and the infinities give the culture's symbols whatever the format. An unknown standard format
// letter raises ArgumentError, a precision above 99 ArgumentOutOfRange.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace tiko {

struct NumberFormat {
  std::string name;  // culture name, "" for the invariant culture
  std::string decimalSeparator;
  std::string groupSeparator;
  std::string negativeSign;
  std::string positiveSign;
  std::string percentSymbol;
  std::string perMilleSymbol;
  std::string nanSymbol;
  std::string positiveInfinitySymbol;
  std::string negativeInfinitySymbol;
  int numberDecimalDigits = 2;

  static const NumberFormat& Invariant();
  static const NumberFormat& German();
  // The device culture from its name: "" or "iv" → invariant; "de-DE" and "de" → German; any other
  // name → German, the game's language.
  static const NumberFormat& ForCulture(std::string_view cultureName);

  std::string Format(double value, std::string_view format = "G") const;
  // Single precision, as a float is shown: shortest float digits, 7 digits for custom formats.
  std::string Format(float value, std::string_view format = "G") const;
  // Any integer but bool and the character types.
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
           !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>) std::string
      Format(T value, std::string_view format = "G")
  const {
    bool negative = false;
    if constexpr (std::is_signed_v<T>) negative = value < 0;
    // Negating in the unsigned type keeps the most negative value representable.
    auto magnitude = static_cast<std::uint64_t>(value);
    if (negative) magnitude = std::uint64_t{0} - magnitude;
    return FormatInteger(magnitude, negative, format);
  }

 private:
  std::string FormatInteger(std::uint64_t magnitude, bool negative, std::string_view format) const;
};

}  // namespace tiko

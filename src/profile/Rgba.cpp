/*
 * Converts hexadecimal colour text to floats from 0 to 1. ParseHtml answers bad text with nullopt,
 * while Hex throws.
 */
#include "profile/Rgba.h"

#include <array>
#include <string>

#include "base/Errors.h"
#include "base/Text.h"

namespace tiko {

std::optional<Rgba> Rgba::ParseHtml(std::string_view text) {
  if (text.empty() || text[0] != '#') return std::nullopt;
  std::string_view digits = text.substr(1);
  std::size_t n = digits.size();
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  // Checking all digits first means the conversion below never meets a negative digit value.
  for (char c : digits)
    if (HexDigitValue(c) < 0) return std::nullopt;
  std::size_t width = n <= 4 ? 1 : 2;
  // Alpha starts at 1, so the forms with 3 or 6 digits come out opaque.
  std::array<float, 4> channels{0, 0, 0, 1};
  for (std::size_t i = 0; i * width < n; ++i) {
    int value = HexDigitValue(digits[i * width]);
    // One digit stands for both digits of a byte ("#F80" is "#FF8800").
    value = width == 1 ? value * 17 : value * 16 + HexDigitValue(digits[i * width + 1]);
    channels[i] = static_cast<float>(value) / 255.0f;
  }
  return Rgba{channels[0], channels[1], channels[2], channels[3]};
}

Rgba Rgba::Hex(std::string_view digits) {
  // The length test rejects the short and alpha forms that ParseHtml would accept.
  auto colour = digits.size() == 6 ? ParseHtml("#" + std::string(digits)) : std::nullopt;
  if (!colour) throw ArgumentError("Invalid colour: " + std::string(digits));
  return *colour;
}

}  // namespace tiko

#pragma once
// A colour as RGBA floats, the form every look table gives to the stage and the interface.

#include <optional>
#include <string_view>

namespace tiko {

struct Rgba {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;

  // An HTML colour: "#" and 3, 4, 6 or 8 hexadecimal digits (RGB, RGBA, RRGGBB, RRGGBBAA); none
  // for anything else.
  static std::optional<Rgba> ParseHtml(std::string_view text);
  // Six hexadecimal digits without "#"; raises ArgumentError when they do not parse (table data).
  static Rgba Hex(std::string_view digits);

  bool operator==(const Rgba&) const = default;
};

}  // namespace tiko

#pragma once
// One stage theme: a look of the stage that opens at a player level, with its rank title.

#include <cstdint>
#include <string>

#include "profile/Rgba.h"

namespace tiko {

struct StageTheme {
  StageTheme(std::string id, std::string name, std::string rank, std::int32_t level, std::string hex)
      : Id(std::move(id)), Name(std::move(name)), Rank(std::move(rank)), Hex(std::move(hex)), Level(level) {}

  std::string Id;
  std::string Name;    // German display name
  std::string Rank;    // the rank title that goes with the theme
  std::string Hex;     // "#" and six hex digits
  std::int32_t Level;  // player level from which the theme is open; 99 for chapter boss themes

  // Hex as a colour; transparent black when it does not parse.
  Rgba Tone() const { return Rgba::ParseHtml(Hex).value_or(Rgba{}); }
};

}  // namespace tiko

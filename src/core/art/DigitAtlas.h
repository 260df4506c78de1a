#pragma once
// The layout file of a digit atlas: where each of the ten digits lies in the atlas picture
// (lower-left corner and size in normalised texture coordinates) and how wide it draws relative
// to its height. The content generator writes it; the game's numerals read it.

#include <cstdint>
#include <vector>

namespace tiko {

struct DigitGlyph {
  std::int32_t digit = 0;
  float u = 0, v = 0, w = 0, h = 0, aspect = 1;

  template <class F>
  void Fields(F& f) {
    f("digit", digit);
    f("u", u);
    f("v", v);
    f("w", w);
    f("h", h);
    f("aspect", aspect);
  }
};

struct DigitAtlasLayout {
  std::int32_t schema = 1;
  std::vector<DigitGlyph> glyphs;  // entry i draws digit i

  template <class F>
  void Fields(F& f) {
    f("schema", schema);
    f("glyphs", glyphs);
  }
};

}  // namespace tiko

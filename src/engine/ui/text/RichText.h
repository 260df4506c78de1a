#pragma once
// The small markup a text may opt into: `<size=n>…</size>` and `<color=#RRGGBB[AA]>…</color>`,
// nested. Anything else, an unmatched closing tag or a malformed tag, stays in the text as typed,
// and text that has not opted in is never parsed at all.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

struct StyledSpan {
  std::size_t begin = 0, end = 0;  // byte range in the visible text
  std::optional<int> size;         // from a size tag, else the text's own size
  std::optional<Color> color;      // from a colour tag, else the text's own colour
};

struct StyledText {
  std::string visible;            // the text without its markup
  std::vector<StyledSpan> spans;  // cover `visible` in order, without gaps
};

class RichText {
 public:
  // With `rich` false the text is taken as typed: one span, no styles.
  static StyledText Parse(std::string_view text, bool rich);
  // The same into a kept result whose storage is reused (a caption laid out again allocates
  // nothing once it has seen its length).
  static void Parse(std::string_view text, bool rich, StyledText& into);
  // "#RRGGBB" or "#RRGGBBAA" (either case); none for anything else.
  static std::optional<Color> ParseHexColor(std::string_view text);
};

}  // namespace engine

#pragma once
// Lays a text out in a rectangle: markup (when opted in), fallback faces, shaping, line breaks at
// spaces and "\n", horizontal wrap or overflow, vertical truncation or overflow, nine alignments,
// line spacing and best fit between two sizes; the result is one quad per visible glyph, cut from
// the glyph atlas, in the rectangle's coordinates (y up).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"

namespace engine {

class Font;
class GlyphAtlas;

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

struct TextSettings {
  std::shared_ptr<Font> font;
  int fontSize = 14;
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  // Best fit picks the largest whole size in minSize..maxSize at which the text fits its box
  // without breaking a word; when none does, minSize. fontSize is then ignored.
  bool bestFit = false;
  int minSize = 10;
  int maxSize = 40;
  float lineSpacing = 1;
  bool richText = false;
  // Screen pixels per layout unit: glyphs are rasterised at size × this, so they stay sharp on
  // a scaled canvas.
  float pixelScale = 1;
};

struct GlyphQuad {
  Vector2 min, max;      // lower-left and upper-right corner
  Vector2 uvMin, uvMax;  // on the atlas page
  int page = 0;
  Color color;  // the vertex colour (colour glyphs: white with the text's alpha)
};

struct TextLine {
  std::size_t begin = 0, end = 0;  // byte range in the visible text, trailing spaces included
  float x = 0;                     // left edge of the line's ink box
  float baseline = 0;              // y of the baseline
  float width = 0;                 // advance width without trailing spaces
  float height = 0;                // the line's own height (ascent + descent)
};

struct TextLayoutResult {
  std::string visible;           // the text without markup
  std::vector<TextLine> lines;   // the lines shown (after truncation)
  std::vector<GlyphQuad> quads;  // empty when laid out without an atlas
  int fontSize = 0;              // the size used (best fit's choice)
  float width = 0;               // widest shown line
  float height = 0;              // from the first line's top to the last line's bottom
  bool truncated = false;        // lines were cut off at the bottom
  bool wordsBroken = false;      // a word wider than the box was broken between characters
};

class TextLayout {
 public:
  // With an atlas, glyphs are rasterised into it and quads emitted; without one, only measured.
  static TextLayoutResult Build(std::string_view text, const TextSettings& settings, Rect rect, GlyphAtlas* atlas);
  // The same into a kept result, reusing its lists' capacity (a caption laid out again).
  static void Build(std::string_view text, const TextSettings& settings, Rect rect, GlyphAtlas* atlas,
                    TextLayoutResult& into);
  // The width of the widest line when nothing wraps (markup not counted).
  static float PreferredWidth(std::string_view text, const TextSettings& settings);
  // The height of all lines wrapped at this width (nothing truncated).
  static float PreferredHeight(std::string_view text, const TextSettings& settings, float width);
};

}  // namespace engine

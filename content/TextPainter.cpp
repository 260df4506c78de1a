/*
 * Measures and draws single lines of text with stb_truetype, whose implementation is compiled
 * here. Width and Paint walk a line the same way: CodePoints decodes the UTF-8, then a pen moves
 * right by each glyph's advance and by the kerning to the next glyph. A change to one walk belongs
 * in the other too, or painted text no longer fits its measured width.
 */
#include "content/TextPainter.h"

#include <cmath>

#include "base/Errors.h"

#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace tiko::content {

struct TextPainter::Font {
  stbtt_fontinfo info;
};

namespace {

// The lead byte gives the sequence's length and the mask for its own bits: C3 A9 has length 2, C3
// & 1F is 3, and 3 << 6 | 29 (hex) makes 233, the code point of é. A sequence cut off by the end
// of the text yields a point from the bytes there are.
std::vector<int> CodePoints(const std::string& text) {
  std::vector<int> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    int length = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    int point = length == 1 ? c : c & (0x3f >> (length - 1));
    for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
      point = (point << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3f);
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

}  // namespace

// stb_truetype keeps a pointer into the font data instead of copying it, so bytes_ must stay
// unchanged as long as font_ is used.
TextPainter::TextPainter(std::vector<std::uint8_t> font) : bytes_(std::move(font)), font_(std::make_unique<Font>()) {
  if (!stbtt_InitFont(&font_->info, bytes_.data(), stbtt_GetFontOffsetForIndex(bytes_.data(), 0)))
    throw InvalidData("not a TrueType font");
}

TextPainter::~TextPainter() = default;

double TextPainter::Width(const std::string& text, double height) const {
  const float scale = stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(height));
  const auto points = CodePoints(text);
  double width = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font_->info, points[i], &advance, &bearing);
    width += advance * scale;
    if (i + 1 < points.size()) width += stbtt_GetCodepointKernAdvance(&font_->info, points[i], points[i + 1]) * scale;
  }
  return width;
}

void TextPainter::Paint(Picture& picture, const std::string& text, double x, double baseline, double height,
                        Rgba color) const {
  const float scale = stbtt_ScaleForPixelHeight(&font_->info, static_cast<float>(height));
  const auto points = CodePoints(text);
  double pen = x;
  for (std::size_t i = 0; i < points.size(); ++i) {
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font_->info, points[i], &advance, &bearing);
    // Only the pen's fraction goes to the rasterizer; the whole part places the bitmap. A pen at
    // 12.75 gives shift 0.75 and column 12 plus xoff.
    const float shift = static_cast<float>(pen - std::floor(pen));
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* mask =
        stbtt_GetCodepointBitmapSubpixel(&font_->info, scale, scale, shift, 0, points[i], &w, &h, &xoff, &yoff);
    const int left = static_cast<int>(std::floor(pen)) + xoff;
    const int top = static_cast<int>(std::lround(baseline)) + yoff;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const int px = left + col, py = top + row;
        if (px < 0 || py < 0 || px >= picture.Width() || py >= picture.Height()) continue;
        const float coverage = mask[row * w + col] / 255.0f;
        if (coverage <= 0) continue;
        // Source-over blending with straight alpha: dividing by out takes the alpha weighting back
        // out of the colour. Half coverage of an opaque colour over a fully transparent pixel
        // gives out 0.5 and leaves the colour itself unchanged.
        const Rgba under = picture.At(px, py);
        const float a = color.a * coverage;
        const float out = a + under.a * (1 - a);
        picture.Set(
            px, py,
            {(color.r * a + under.r * under.a * (1 - a)) / out, (color.g * a + under.g * under.a * (1 - a)) / out,
             (color.b * a + under.b * under.a * (1 - a)) / out, out});
      }
    stbtt_FreeBitmap(mask, nullptr);
    pen += advance * scale;
    if (i + 1 < points.size()) pen += stbtt_GetCodepointKernAdvance(&font_->info, points[i], points[i + 1]) * scale;
  }
}

}  // namespace tiko::content

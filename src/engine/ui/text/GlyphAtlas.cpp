/*
 * Turns glyphs into pixels on shared atlas pages and remembers where each one went. A lookup that
 * misses draws the glyph through FreeType into a straight-alpha RGBA bitmap, rescales a colour
 * strike to the asked size, then copies the result onto the last page. The shelf cursor describes
 * that last page alone, so space left on earlier pages is not filled later. Glyphs that are blank
 * or fail to load are remembered too, as empty boxes.
 */
#include "engine/ui/text/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "engine/ui/text/Font.h"

namespace engine {

namespace {

constexpr int kPadding = 1;  // empty pixels around each glyph so bilinear sampling never bleeds

// Box-filtered scale of a straight-alpha RGBA image (top-first rows) to a new size.
std::vector<std::uint8_t> ScaleRgba(const std::vector<std::uint8_t>& src, int sw, int sh, int dw, int dh) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
  double fx = static_cast<double>(sw) / dw, fy = static_cast<double>(sh) / dh;
  for (int y = 0; y < dh; ++y) {
    // Each target pixel averages whole source pixels: 136 columns scaled to 32 give fx = 4.25, so
    // column 0 reads 0 to 3 and column 3 reads 12 to 16. When enlarging, the max keeps the box one
    // pixel wide.
    int y0 = static_cast<int>(y * fy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * fy));
    for (int x = 0; x < dw; ++x) {
      int x0 = static_cast<int>(x * fx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * fx));
      double sum[4] = {0, 0, 0, 0};
      double weight = 0;
      for (int sy = y0; sy < std::min(y1, sh); ++sy) {
        for (int sx = x0; sx < std::min(x1, sw); ++sx) {
          const std::uint8_t* p = &src[(static_cast<std::size_t>(sy) * sw + sx) * 4];
          double a = p[3];
          // Colours weighted by alpha so transparent pixels do not darken the edges.
          sum[0] += p[0] * a;
          sum[1] += p[1] * a;
          sum[2] += p[2] * a;
          sum[3] += a;
          weight += 1;
        }
      }
      std::uint8_t* q = &out[(static_cast<std::size_t>(y) * dw + x) * 4];
      // A fully transparent box becomes white, matching the empty page around it.
      for (int c = 0; c < 3; ++c) q[c] = sum[3] > 0 ? static_cast<std::uint8_t>(std::lround(sum[c] / sum[3])) : 255;
      q[3] = weight > 0 ? static_cast<std::uint8_t>(std::lround(sum[3] / weight)) : 0;
    }
  }
  return out;
}

}  // namespace

GlyphAtlas& GlyphAtlas::Shared() {
  static GlyphAtlas atlas;
  return atlas;
}

// Invalidates every reference Get has handed out, along with all page indices and texture
// coordinates.
void GlyphAtlas::Clear() {
  entries_.clear();
  pages_.clear();
  shelfX_ = shelfY_ = shelfHeight_ = 0;
  ++generation_;
}

// The returned reference survives later insertions, since unordered_map nodes do not move, but not
// Clear. If Place throws, nothing is stored and the next call tries again.
const GlyphAtlas::Entry& GlyphAtlas::Get(const Font& font, std::uint32_t glyph, int pixelSize) {
  Key key{font.Id(), glyph, pixelSize};
  auto found = entries_.find(key);
  if (found != entries_.end()) return found->second;
  Entry entry = Place(Rasterise(font, glyph, pixelSize));
  return entries_.emplace(key, entry).first->second;
}

GlyphAtlas::Bitmap GlyphAtlas::Rasterise(const Font& font, std::uint32_t glyph, int pixelSize) const {
  Bitmap result;
  FT_Face face = font.Face();
  if (font.IsColor()) {
    if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return result;
  } else {
    // The face keeps its size between calls, so it is set again for each outline glyph; width 0
    // means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) != 0) return result;
  }
  if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
    return result;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  int w = static_cast<int>(bitmap.width), h = static_cast<int>(bitmap.rows);
  if (w <= 0 || h <= 0) return result;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by pitch because FreeType may pad them beyond the glyph's width.
    const std::uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA) {
        // Premultiplied BGRA to straight RGBA.
        std::uint8_t b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2], a = row[x * 4 + 3];
        // Divides by alpha with rounding: v = 64 at a = 128 gives (16320 + 64) / 128 = 128. The
        // cap holds channels that exceed their alpha.
        auto straight = [a](std::uint8_t v) {
          return a == 0 ? std::uint8_t{255} : static_cast<std::uint8_t>(std::min(255, (v * 255 + a / 2) / a));
        };
        p[0] = straight(r);
        p[1] = straight(g);
        p[2] = straight(b);
        p[3] = a;
      } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        p[0] = p[1] = p[2] = 255;
        // One bit per pixel, highest bit first: x = 10 tests 0x20 in byte 1.
        p[3] = (row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
      } else {
        p[0] = p[1] = p[2] = 255;
        p[3] = row[x];
      }
    }
  }
  result.left = static_cast<float>(face->glyph->bitmap_left);
  result.top = static_cast<float>(face->glyph->bitmap_top);
  result.color = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
  if (font.IsColor() && font.StrikeSize() > 0 && font.StrikeSize() != pixelSize) {
    // Bitmap strikes come in one size: scale the picture and its offsets to the asked size.
    double scale = static_cast<double>(pixelSize) / font.StrikeSize();
    // With a strike of 100 and pixelSize 25, an 80x60 picture becomes 20x15; at least one pixel
    // remains in each direction.
    int dw = std::max(1, static_cast<int>(std::lround(w * scale)));
    int dh = std::max(1, static_cast<int>(std::lround(h * scale)));
    rgba = ScaleRgba(rgba, w, h, dw, dh);
    result.left = static_cast<float>(result.left * scale);
    result.top = static_cast<float>(result.top * scale);
    w = dw;
    h = dh;
  }
  result.width = w;
  result.height = h;
  result.rgba = std::move(rgba);
  return result;
}

GlyphAtlas::Entry GlyphAtlas::Place(const Bitmap& bitmap) {
  Entry entry;
  entry.left = bitmap.left;
  entry.top = bitmap.top;
  entry.color = bitmap.color;
  if (bitmap.width == 0 || bitmap.height == 0) return entry;
  int w = bitmap.width + 2 * kPadding, h = bitmap.height + 2 * kPadding;
  // Padding counts, so the largest bitmap side is kPageSize - 2. Throwing here, before the cursor
  // moves, leaves the atlas unchanged.
  if (w > kPageSize || h > kPageSize) throw tiko::ArgumentOutOfRange("pixelSize", "glyph larger than an atlas page");
  if (pages_.empty() || shelfX_ + w > kPageSize) {
    shelfY_ += shelfHeight_;
    shelfX_ = 0;
    shelfHeight_ = 0;
  }
  // Tested after the shelf change above, so it sees the row the glyph would really use.
  if (pages_.empty() || shelfY_ + h > kPageSize) {
    Page page;
    page.pixels.assign(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
    // Transparent white, so filtering at glyph edges never pulls in black.
    for (std::size_t i = 0; i < page.pixels.size(); i += 4)
      page.pixels[i] = page.pixels[i + 1] = page.pixels[i + 2] = 255;
    pages_.push_back(std::move(page));
    shelfX_ = shelfY_ = shelfHeight_ = 0;
    ++generation_;
  }
  Page& page = pages_.back();
  // Shelves fill from the top of the page down; textures count rows from the bottom.
  int topRow = shelfY_ + kPadding;
  entry.page = static_cast<int>(pages_.size()) - 1;
  entry.x = shelfX_ + kPadding;
  entry.width = bitmap.width;
  entry.height = bitmap.height;
  // On a fresh page a 10x12 glyph gets x = 1, topRow = 1 and y = 1024 - 1 - 12 = 1011; its top row
  // lands in row 1022.
  entry.y = kPageSize - topRow - bitmap.height;
  for (int y = 0; y < bitmap.height; ++y) {
    int row = entry.y + (bitmap.height - 1 - y);
    std::copy_n(&bitmap.rgba[static_cast<std::size_t>(y) * bitmap.width * 4], bitmap.width * 4,
                &page.pixels[(static_cast<std::size_t>(row) * kPageSize + entry.x) * 4]);
  }
  ++page.version;
  shelfX_ += w;
  // The tallest padded glyph decides where the next shelf starts.
  shelfHeight_ = std::max(shelfHeight_, h);
  return entry;
}

}  // namespace engine

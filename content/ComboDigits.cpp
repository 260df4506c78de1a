/*
 * Measures the ten digits, paints them in a row and derives the layout from the same numbers, so
 * picture and layout agree. The vertical band is read back from the painted pixels, which is why
 * painting must come before the layout is filled in.
 */
#include "content/ComboDigits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Json.h"
#include "core/art/DigitAtlas.h"

namespace tiko::content {
namespace {

constexpr double kFontHeight = 210;
constexpr int kHeight = 256;
constexpr int kPad = 12;
constexpr double kBaseline = 200;
constexpr Rgba kPale{1.0f, 0.97f, 0.9f, 1.0f};

// Rounded to 1/100000 so the layout file reads the same on every machine.
float Tidy(double value) { return static_cast<float>(std::round(value * 100000) / 100000); }

}  // namespace

DigitAtlas ComboDigitAtlas(const TextPainter& font) {
  std::array<double, 10> left{}, width{};
  double pen = kPad;
  for (int d = 0; d < 10; ++d) {
    // Whole pixels for both edge and width, with 12 clear pixels on either side of a digit. A
    // first digit 110.3 wide takes 111, so the next starts at 12 + 111 + 24 = 147.
    left[static_cast<std::size_t>(d)] = std::floor(pen);
    width[static_cast<std::size_t>(d)] = std::ceil(font.Width(std::to_string(d), kFontHeight));
    pen = left[static_cast<std::size_t>(d)] + width[static_cast<std::size_t>(d)] + 2 * kPad;
  }
  // Rounded up to a multiple of 4: 1501 becomes 1504.
  int atlasWidth = (static_cast<int>(pen) + 3) / 4 * 4;
  DigitAtlas atlas{Picture(atlasWidth, kHeight), {}};
  for (int d = 0; d < 10; ++d)
    font.Paint(atlas.picture, std::to_string(d), left[static_cast<std::size_t>(d)], kBaseline, kFontHeight, kPale);
  // One band for all digits, so they share their baseline when drawn side by side.
  int top = kHeight, bottom = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < atlasWidth; ++x)
      if (atlas.picture.At(x, y).a > 0) {
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
      }
  // Two spare rows on each side, kept inside the picture.
  top = std::max(0, top - 2);
  bottom = std::min(kHeight, bottom + 2);
  DigitAtlasLayout layout;
  for (int d = 0; d < 10; ++d) {
    double x0 = left[static_cast<std::size_t>(d)], w = width[static_cast<std::size_t>(d)];
    // Picture rows count from the top but v from the bottom: a band ending at row 210 of 256 gives
    // v = 0.17969.
    layout.glyphs.push_back({.digit = d,
                             .u = Tidy(x0 / atlasWidth),
                             .v = Tidy(1.0 - static_cast<double>(bottom) / kHeight),
                             .w = Tidy(w / atlasWidth),
                             .h = Tidy(static_cast<double>(bottom - top) / kHeight),
                             .aspect = Tidy(w / (bottom - top))});
  }
  atlas.layout = JsonWrite(layout, true);
  return atlas;
}

void WriteComboDigits(ContentFolder& assets, const TextPainter& font) {
  DigitAtlas atlas = ComboDigitAtlas(font);
  assets.Write("Tiko/Combo/gold-digits.png", std::span<const std::uint8_t>(atlas.picture.Png()));
  assets.Write("Tiko/Combo/gold-digits-layout.json", atlas.layout);
}

}  // namespace tiko::content

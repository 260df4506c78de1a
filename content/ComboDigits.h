#pragma once
// The combo moment's numerals: ten pale bold digits on clear in one row, and their layout (where
// each digit lies in the atlas and how wide it draws), both from one measurement of the painted row.

#include <string>

#include "content/ContentFolder.h"
#include "content/Picture.h"
#include "content/TextPainter.h"

namespace tiko::content {

struct DigitAtlas {
  Picture picture{1, 1};
  std::string layout;  // JSON: schema 1, ten glyphs in digit order, lower-left normalised uv, aspect
};

DigitAtlas ComboDigitAtlas(const TextPainter& font);
// "Tiko/Combo/gold-digits.png" and "Tiko/Combo/gold-digits-layout.json".
void WriteComboDigits(ContentFolder& assets, const TextPainter& font);

}  // namespace tiko::content

#pragma once
// Text on generated pictures, rasterized from a TrueType font (stb_truetype).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/Picture.h"

namespace tiko::content {

class TextPainter {
 public:
  explicit TextPainter(std::vector<std::uint8_t> font);
  ~TextPainter();
  TextPainter(const TextPainter&) = delete;
  TextPainter& operator=(const TextPainter&) = delete;

  // Width in pixels of a UTF-8 line at a pixel height.
  double Width(const std::string& text, double height) const;
  // Paints a line with its baseline at y, starting at x.
  void Paint(Picture& picture, const std::string& text, double x, double baseline, double height, Rgba color) const;

 private:
  struct Font;
  std::vector<std::uint8_t> bytes_;
  std::unique_ptr<Font> font_;
};

}  // namespace tiko::content

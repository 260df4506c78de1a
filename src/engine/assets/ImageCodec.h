#pragma once
// PNG and JPEG decoding, and PNG encoding, of 8-bit images with rows top first (as image files
// store them).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct DecodedImage {
  int width = 0;
  int height = 0;
  int channels = 4;                  // 3 (RGB) or 4 (RGBA)
  std::vector<std::uint8_t> pixels;  // rows top first, tightly packed
};

struct ImageSize {
  int width = 0;
  int height = 0;
};

class ImageCodec {
 public:
  // The size a PNG or JPEG declares in its header, read without decoding any pixel; raises
  // InvalidData for anything else. Lets callers refuse huge pictures before taking memory.
  static ImageSize ReadSize(std::span<const std::uint8_t> bytes);
  // A copy at another size, each output pixel the area average of the source pixels it covers
  // (a box filter: a large picture scaled down keeps no aliasing). Same channels, rows top first.
  static DecodedImage Resize(const DecodedImage& image, int width, int height);
  // Decodes a PNG (to RGBA) or a JPEG (to RGB); raises InvalidData for anything else.
  static DecodedImage Decode(std::span<const std::uint8_t> bytes);
  // PNG bytes of rows top first with 1, 3 or 4 channels.
  static std::vector<std::uint8_t> EncodePng(int width, int height, int channels, std::span<const std::uint8_t> pixels);
  // JPEG bytes of RGB rows top first, quality 1..100.
  static std::vector<std::uint8_t> EncodeJpeg(int width, int height, std::span<const std::uint8_t> rgb,
                                              int quality = 90);
  static void WritePng(const std::string& path, int width, int height, int channels,
                       std::span<const std::uint8_t> pixels);
};

}  // namespace engine

// The header size read and the area-average scale of the image codec.

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "engine/assets/ImageCodec.h"

namespace engine {
namespace {

// A JPEG whose frame header claims another size: the pixels stay what they are.
std::vector<std::uint8_t> DeclaringSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  for (std::size_t i = 2; i + 9 < jpeg.size();) {
    std::uint8_t marker = jpeg[i + 1];
    std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
    i += 2 + length;
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

TEST(ImageCodecTest, ReadSizeReadsTheHeaderOfPngAndJpegWithoutDecoding) {
  std::vector<std::uint8_t> rgb(7 * 3 * 3, 128);
  EXPECT_EQ(ImageCodec::ReadSize(ImageCodec::EncodePng(7, 3, 3, rgb)).width, 7);
  EXPECT_EQ(ImageCodec::ReadSize(ImageCodec::EncodePng(7, 3, 3, rgb)).height, 3);
  auto jpeg = ImageCodec::EncodeJpeg(7, 3, rgb);
  EXPECT_EQ(ImageCodec::ReadSize(jpeg).width, 7);
  auto huge = DeclaringSize(jpeg, 20000, 20000);
  ImageSize size = ImageCodec::ReadSize(huge);
  EXPECT_EQ(size.width, 20000);
  EXPECT_EQ(size.height, 20000);
  std::vector<std::uint8_t> text{'n', 'o', 'p', 'e'};
  EXPECT_THROW(ImageCodec::ReadSize(text), tiko::InvalidData);
}

TEST(ImageCodecTest, ResizeAveragesTheAreaEachPixelCovers) {
  DecodedImage image{.width = 4, .height = 2, .channels = 1, .pixels = {0, 100, 200, 40, 20, 60, 0, 0}};
  struct Case {
    int width, height;
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {2, 1, {45, 60}},      // 2 x 2 boxes
      {1, 1, {53}},          // everything: 420 / 8 = 52.5, rounded half away
      {4, 2, image.pixels},  // the same size copies
      {8, 2, {0, 0, 100, 100, 200, 200, 40, 40, 20, 20, 60, 60, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DecodedImage out = ImageCodec::Resize(image, c.width, c.height);
    EXPECT_EQ(out.pixels, c.pixels) << c.width << "x" << c.height;
    EXPECT_EQ(out.channels, 1);
  }
  // Three of four source pixels per output pixel when 3 pixels become 2: 1.5 each.
  DecodedImage row{.width = 3, .height = 1, .channels = 1, .pixels = {0, 90, 180}};
  EXPECT_EQ(ImageCodec::Resize(row, 2, 1).pixels, (std::vector<std::uint8_t>{30, 150}));
  EXPECT_THROW(ImageCodec::Resize(row, 0, 1), tiko::InvalidData);
}

}  // namespace
}  // namespace engine

/*
 * Keeps a texture's pixels on the CPU, bottom row first, and uploads them when TextureId() finds
 * them marked dirty. A texture with an image source gives up its CPU copy after an upload, and
 * Restore() decodes the image again when the pixels are next needed. Writers go through Own(),
 * which also drops the source, because edited pixels no longer match the image. Code that touches
 * pixels_ must therefore call one of these two first. Smaller mip levels are averaged on the CPU
 * and uploaded along with the base.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <cmath>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/assets/ImageCodec.h"

namespace engine {
namespace {

std::size_t PixelCount(int width, int height) {
  // Widened before multiplying, so the product is not worked out in int.
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

std::shared_ptr<Texture2D> Plain(Color32 color, const char* name) {
  auto texture = std::make_shared<Texture2D>(4, 4);
  // The 16 must equal 4 x 4, or SetPixels32 raises.
  std::vector<Color32> pixels(16, color);
  texture->SetPixels32(pixels);
  texture->SetName(name);
  return texture;
}

// The level below one of a mip chain: each pixel the mean of the (up to) four it covers, the box
// filter glGenerateMipmap uses.
void Halve(const std::vector<std::uint8_t>& above, int width, int height, int channels,
           std::vector<std::uint8_t>& out) {
  const int halfWidth = std::max(1, width / 2);
  const int halfHeight = std::max(1, height / 2);
  out.resize(PixelCount(halfWidth, halfHeight) * static_cast<std::size_t>(channels));
  auto at = [&](int x, int y, int c) {
    return above[(PixelCount(width, y) + static_cast<std::size_t>(x)) * static_cast<std::size_t>(channels) +
                 static_cast<std::size_t>(c)];
  };
  std::size_t k = 0;
  for (int y = 0; y < halfHeight; ++y) {
    // The limits matter when a side is already 1: both rows are then row 0, which counts twice.
    // With an odd side the last row is left out: a height of 5 gives 2 rows, made from rows 0 to
    // 3.
    const int y0 = std::min(2 * y, height - 1);
    const int y1 = std::min(2 * y + 1, height - 1);
    for (int x = 0; x < halfWidth; ++x) {
      const int x0 = std::min(2 * x, width - 1);
      const int x1 = std::min(2 * x + 1, width - 1);
      // Adding 2 before dividing by 4 rounds to the nearest value: 0, 0, 255 and 255 give 512 / 4
      // = 128.
      for (int c = 0; c < channels; ++c)
        out[k++] = static_cast<std::uint8_t>((at(x0, y0, c) + at(x1, y0, c) + at(x0, y1, c) + at(x1, y1, c) + 2) / 4);
    }
  }
}

// The levels below the base, made from the pixels already here: the software GL of headless runs
// generates mipmaps by drawing each level with shaders it compiles anew in every context, which
// was most of the boot frame (about 300 of 370 ms).
void UploadMipChain(const std::vector<std::uint8_t>& base, int width, int height, int channels, GLint internal,
                    GLenum format) {
  std::vector<std::uint8_t> above;
  std::vector<std::uint8_t> level;
  const std::vector<std::uint8_t>* source = &base;
  // Runs until both sides are 1, as a complete chain needs: 4 x 2 gives 2 x 1 and then 1 x 1. The
  // caller must have bound the texture.
  for (int mip = 1; width > 1 || height > 1; ++mip) {
    Halve(*source, width, height, channels, level);
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    glTexImage2D(GL_TEXTURE_2D, mip, internal, width, height, 0, format, GL_UNSIGNED_BYTE, level.data());
    // The level just made becomes the source of the next, and the older buffer is reused for
    // output. Halve() must not read and write the same vector.
    std::swap(above, level);
    source = &above;
  }
}

// The image's rows turned bottom first in place (files store the top row first).
std::vector<std::uint8_t> BottomRowFirst(DecodedImage image) {
  const std::size_t row = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
  auto top = image.pixels.begin();
  auto bottom = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(image.height));
  // bottom starts one past the last row, so it steps back before each swap. With 5 rows two pairs
  // are swapped and the middle one stays.
  for (int y = 0; y < image.height / 2; ++y) {
    bottom -= static_cast<std::ptrdiff_t>(row);
    std::swap_ranges(top, top + static_cast<std::ptrdiff_t>(row), bottom);
    top += static_cast<std::ptrdiff_t>(row);
  }
  // A member of a parameter is not moved by a plain return, so without std::move the whole picture
  // would be copied.
  return std::move(image.pixels);
}

}  // namespace

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmaps)
    : Texture2D(width, height, format, mipmaps, {}) {
  // The other constructor has already checked the size, so a bad width or height raises before any
  // memory is asked for.
  pixels_.assign(PixelCount(width, height) * static_cast<std::size_t>(BytesPerPixel()), 0);
}

Texture2D::Texture2D(int width, int height, TextureFormat format, bool mipmaps, std::vector<std::uint8_t> pixels)
    : format_(format), mipmaps_(mipmaps), pixels_(std::move(pixels)) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    throw tiko::ArgumentOutOfRange("width", "A texture is 1 to 16384 pixels on each side.");
  width_ = width;
  height_ = height;
}

Texture2D::~Texture2D() {
  if (name_gl_.Valid()) glDeleteTextures(1, &name_gl_.id);
}

std::shared_ptr<Texture2D> Texture2D::FromImage(std::span<const std::uint8_t> bytes, bool mipmaps) {
  DecodedImage image = ImageCodec::Decode(bytes);
  auto format = image.channels == 4 ? TextureFormat::RGBA8 : TextureFormat::RGB8;
  // The decoded buffer becomes the texture's own: no second copy of a large picture.
  const int width = image.width, height = image.height;
  // The size is taken out beforehand, so the arguments do not depend on whether image is moved
  // from first.
  return std::shared_ptr<Texture2D>(new Texture2D(width, height, format, mipmaps, BottomRowFirst(std::move(image))));
}

void Texture2D::KeepOnlyOnGpu(ImageSource source) {
  // Pixels already released must come back from the old source before it is replaced. The CPU copy
  // is not dropped here but after the next upload.
  Restore();
  source_ = std::move(source);
}

// Brings the CPU copy back from the image. An image that no longer reads as it did leaves the
// pixels clear, so a lost file shows as a hole instead of stopping the game.
void Texture2D::Restore() const {
  if (!released_) return;
  // Cleared before the attempt, so an image that fails to read is logged once and not decoded
  // again at each access.
  released_ = false;
  try {
    DecodedImage image = ImageCodec::Decode(source_());
    // Other code works out offsets from width_, height_ and the format, so a picture of another
    // shape must not get into pixels_.
    if (image.width != width_ || image.height != height_ || image.channels != BytesPerPixel())
      throw tiko::InvalidData("The image changed its size or format");
    pixels_ = BottomRowFirst(std::move(image));
  } catch (const std::exception& error) {
    tiko::LogFailure("Texture \"" + Name() + "\" could not read its image again", error);
    pixels_.assign(PixelCount(width_, height_) * static_cast<std::size_t>(BytesPerPixel()), 0);
  }
}

// Called before pixels are changed. If the source were kept, the next upload would release the
// edited pixels and a later Restore() would bring back the unedited image.
void Texture2D::Own() {
  Restore();
  source_ = nullptr;
}

std::shared_ptr<Texture2D> Texture2D::White() {
  // Made at the first call and shared by all callers, so a change to its pixels shows everywhere
  // it is used.
  static auto texture = Plain({255, 255, 255, 255}, "White");
  return texture;
}

std::shared_ptr<Texture2D> Texture2D::Black() {
  static auto texture = Plain({0, 0, 0, 255}, "Black");
  return texture;
}

int Texture2D::BytesPerPixel() const {
  switch (format_) {
    case TextureFormat::RGBA8:
      return 4;
    case TextureFormat::RGB8:
      return 3;
    case TextureFormat::A8:
      return 1;
  }
  return 4;
}

Color32 Texture2D::GetPixel32(int x, int y) const {
  Restore();
  // Coordinates outside the texture read the nearest edge pixel, whatever the wrap mode.
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  std::size_t bpp = static_cast<std::size_t>(BytesPerPixel());
  const std::uint8_t* p =
      pixels_.data() +
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * bpp;
  // Channels the format lacks are filled in: RGB8 reads as opaque, A8 as white with its alpha.
  switch (format_) {
    case TextureFormat::RGBA8:
      return {p[0], p[1], p[2], p[3]};
    case TextureFormat::RGB8:
      return {p[0], p[1], p[2], 255};
    case TextureFormat::A8:
      return {255, 255, 255, p[0]};
  }
  return {};
}

Color Texture2D::GetPixelBilinear(float u, float v) const {
  // Pixel centres lie at half steps, hence the 0.5. With a width of 4, u = 0.5 gives fx = 1.5, an
  // even mix of columns 1 and 2.
  float fx = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(width_) - 0.5f;
  float fy = std::clamp(v, 0.0f, 1.0f) * static_cast<float>(height_) - 0.5f;
  int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
  float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
  Color bottom = Color::LerpUnclamped(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
  Color top = Color::LerpUnclamped(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
  return Color::LerpUnclamped(bottom, top, ty);
}

void Texture2D::SetPixel(int x, int y, Color color) {
  // Writing outside the texture does nothing, unlike reading, which is limited to the edge.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Own();
  Color32 c = Color32::From(color);
  std::size_t bpp = static_cast<std::size_t>(BytesPerPixel());
  std::uint8_t* p =
      pixels_.data() +
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * bpp;
  // Only the channels the format has are stored: RGB8 loses the alpha and A8 keeps nothing else.
  switch (format_) {
    case TextureFormat::RGBA8:
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
      break;
    case TextureFormat::RGB8:
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      break;
    case TextureFormat::A8:
      p[0] = c.a;
      break;
  }
}

void Texture2D::SetPixels32(std::span<const Color32> pixels) {
  // Counts pixels, not bytes, so the caller passes full colours in any format and SetPixel()
  // converts them.
  if (pixels.size() != PixelCount(width_, height_))
    throw tiko::ArgumentError("The pixel count does not match the texture size.");
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      SetPixel(x, y,
               pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]
                   .ToColor());
  uploadDirty_ = true;
}

std::vector<Color32> Texture2D::GetPixels32() const {
  std::vector<Color32> out;
  out.reserve(PixelCount(width_, height_));
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.push_back(GetPixel32(x, y));
  return out;
}

void Texture2D::SetPixelData(std::span<const std::uint8_t> data) {
  // Must come before the size check: a released texture has an empty pixels_, and data of the
  // right size would be refused.
  Own();
  if (data.size() != pixels_.size())
    throw tiko::ArgumentError("The byte count does not match the texture size and format.");
  std::copy(data.begin(), data.end(), pixels_.begin());
  uploadDirty_ = true;
}

std::shared_ptr<Texture2D> Texture2D::Resized(int width, int height) const {
  auto out = std::make_shared<Texture2D>(width, height, format_, mipmaps_);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Samples at the centre of each new pixel. From 4 to 2 columns, x = 0 gives u = 0.25,
      // halfway between old columns 0 and 1. From 8 to 2 it mixes only columns 1 and 2, so strong
      // shrinking skips pixels.
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
      out->SetPixel(x, y, GetPixelBilinear(u, v));
    }
  out->wrapU_ = wrapU_;
  out->wrapV_ = wrapV_;
  out->filter_ = filter_;
  return out;
}

std::vector<std::uint8_t> Texture2D::EncodeToPng() const {
  Restore();
  std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(BytesPerPixel());
  std::vector<std::uint8_t> flipped(pixels_.size());
  // PNG stores the top row first, so row y goes to height_ - 1 - y, undoing the order used in
  // memory.
  for (int y = 0; y < height_; ++y)
    std::copy_n(pixels_.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)), row,
                flipped.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(height_ - 1 - y)));
  return ImageCodec::EncodePng(width_, height_, BytesPerPixel(), flipped);
}

std::uint32_t Texture2D::TextureId() {
  // A new GL texture has neither pixels nor sampling settings, so both flags are raised along with
  // it, even if the old one was up to date.
  if (!name_gl_.Valid()) {
    name_gl_ = {};
    glGenTextures(1, &name_gl_.id);
    name_gl_.generation = GlContext::Generation();
    uploadDirty_ = true;
    samplingDirty_ = true;
  }
  if (uploadDirty_) {
    // After a lost context the CPU copy may have been released, and it is needed again for this
    // upload.
    Restore();
    glBindTexture(GL_TEXTURE_2D, name_gl_.id);
    // GL expects rows padded to 4 bytes by default. An RGB8 row of 5 pixels is 15 bytes, so
    // without this later rows would be read shifted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLint internal = GL_R8;
    GLenum format = GL_RED;
    if (format_ == TextureFormat::A8) {
      // An alpha texture samples white with its alpha, as its CPU copy reads: one red channel
      // swizzled to (1, 1, 1, r). A plain GL_ALPHA upload would sample black.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    } else {
      format = format_ == TextureFormat::RGBA8 ? GL_RGBA : GL_RGB;
      internal = static_cast<GLint>(format);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, internal, width_, height_, 0, format, GL_UNSIGNED_BYTE, pixels_.data());
    if (mipmaps_) UploadMipChain(pixels_, width_, height_, BytesPerPixel(), internal, format);
    uploadDirty_ = false;
    if (source_) {
      // Swapping with an empty vector gives the memory back, which clear() would not do. Without a
      // source the pixels must stay, as nothing could bring them back.
      std::vector<std::uint8_t>().swap(pixels_);
      released_ = true;
    }
  }
  // When neither flag is set nothing is bound here, so callers must not rely on the texture being
  // bound.
  if (samplingDirty_) ApplySampling(name_gl_.id, mipmaps_);
  return name_gl_.id;
}

}  // namespace engine

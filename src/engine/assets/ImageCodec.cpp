/*
 * Converts between PNG or JPEG bytes and tightly packed 8-bit pixels, through libpng's simplified
 * API and TurboJPEG. The leading bytes of the data choose the decoder. Both decoders read the
 * header first, check the size against one limit and only then allocate pixels. Failures surface
 * as exceptions, and library handles are released before the error is raised. Resizing works on
 * decoded pixels alone and uses neither library.
 */
#include "engine/assets/ImageCodec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/Errors.h"

namespace engine {
namespace {

// Larger images are refused before any pixel memory is taken.
constexpr unsigned kMaxSide = 16384;

bool IsPng(std::span<const std::uint8_t> b) {
  // The length is tested first, so the comparison does not read past short input.
  return b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
}
bool IsJpeg(std::span<const std::uint8_t> b) { return b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF; }

// Works in libpng's two steps: the begin call fills in the size from the header, the finish call
// writes the pixels. The size check sits between them, and giving up there means freeing the image
// state by hand.
DecodedImage DecodePng(std::span<const std::uint8_t> bytes) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    throw tiko::InvalidData(std::string("Unreadable PNG image: ") + image.message);
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    throw tiko::InvalidData("The PNG image is larger than " + std::to_string(kMaxSide) + " pixels on a side.");
  }
  // Asking for RGBA makes libpng convert grey, palette and 16-bit files as well, so the result has
  // four 8-bit channels whatever the file holds.
  image.format = PNG_FORMAT_RGBA;
  DecodedImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.channels = 4;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows without padding, which is what PNG_IMAGE_SIZE allowed for. The
  // background and colour map may be null because the output keeps alpha and has no palette.
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    throw tiko::InvalidData("Unreadable PNG image: " + message);
  }
  return out;
}

DecodedImage DecodeJpeg(std::span<const std::uint8_t> bytes) {
  tjhandle handle = tjInitDecompress();
  if (!handle) throw tiko::InvalidData("The JPEG decoder could not start.");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  auto* data = const_cast<unsigned char*>(bytes.data());
  auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0 || width <= 0 ||
      height <= 0) {
    tjDestroy(handle);
    throw tiko::InvalidData("Unreadable JPEG image.");
  }
  // Both sides are known to be positive here, so the casts to unsigned keep their values.
  if (static_cast<unsigned>(width) > kMaxSide || static_cast<unsigned>(height) > kMaxSide) {
    tjDestroy(handle);
    throw tiko::InvalidData("The JPEG image is larger than " + std::to_string(kMaxSide) + " pixels on a side.");
  }
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.channels = 3;
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // The 0 after the width is the pitch: rows of width * 3 bytes with no padding, matching the
  // buffer above.
  int result = tjDecompress2(handle, data, size, out.pixels.data(), width, 0, height, TJPF_RGB, TJFLAG_ACCURATEDCT);
  tjDestroy(handle);
  if (result != 0) throw tiko::InvalidData("Unreadable JPEG image.");
  return out;
}

// The caller makes sure that four bytes exist from `at` on. The bytes 00 00 01 00 give 256.
std::uint32_t BigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// One axis of an area-average scale: for output index i, the source range [from, to) in source
// pixels, with fractional coverage at both ends.
struct Span {
  double from, to;
};

// The length of the overlap between the pixel's own range [pixel, pixel + 1) and the span, 0 if
// they do not meet. For the span [1.5, 3), pixel 1 gives 0.5, pixel 2 gives 1 and pixel 3 gives 0.
double Coverage(int pixel, Span span) {
  return std::max(0.0, std::min(span.to, pixel + 1.0) - std::max(span.from, static_cast<double>(pixel)));
}

png_uint_32 FormatFor(int channels) {
  switch (channels) {
    case 1:
      return PNG_FORMAT_GRAY;
    case 3:
      return PNG_FORMAT_RGB;
    case 4:
      return PNG_FORMAT_RGBA;
  }
  // Reached for 2 channels too, which have no case here.
  throw tiko::ArgumentOutOfRange("channels", "A PNG image has 1, 3 or 4 channels.");
}

}  // namespace

ImageSize ImageCodec::ReadSize(std::span<const std::uint8_t> bytes) {
  if (IsPng(bytes)) {
    // The IHDR chunk comes first: length, "IHDR", width, height.
    if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
      throw tiko::InvalidData("Unreadable PNG image.");
    // The width sits at 16, after 8 signature bytes, 4 length bytes and 4 type bytes, and the
    // height at 20, hence the 24 bytes asked for above. The cap keeps a value with its top bit set
    // from turning negative as an int. The decoder's side limit is not applied here; the caller
    // judges the size.
    return {static_cast<int>(std::min<std::uint32_t>(BigEndian32(bytes, 16), 0x7fffffff)),
            static_cast<int>(std::min<std::uint32_t>(BigEndian32(bytes, 20), 0x7fffffff))};
  }
  if (!IsJpeg(bytes)) throw tiko::InvalidData("The data is neither a PNG nor a JPEG image.");
  tjhandle handle = tjInitDecompress();
  if (!handle) throw tiko::InvalidData("The JPEG decoder could not start.");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  int result =
      tjDecompressHeader3(handle, const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                          &width, &height, &subsampling, &colorspace);
  tjDestroy(handle);
  if (result != 0 || width <= 0 || height <= 0) throw tiko::InvalidData("Unreadable JPEG image.");
  return {width, height};
}

// Maps each output pixel to a rectangle of the source and averages the pixels under it, weighted
// by the area covered. The cost therefore grows with the source size when shrinking.
DecodedImage ImageCodec::Resize(const DecodedImage& image, int width, int height) {
  if (width <= 0 || height <= 0 || image.width <= 0 || image.height <= 0)
    throw tiko::InvalidData("An image is resized to and from a positive size.");
  DecodedImage out;
  out.width = width;
  out.height = height;
  out.channels = image.channels;
  const auto channels = static_cast<std::size_t>(image.channels);
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
  // Source pixels per output pixel on each axis: 300 to 100 gives 3. When enlarging, the factor is
  // below 1 and an output pixel may lie wholly inside one source pixel.
  const double sx = static_cast<double>(image.width) / width, sy = static_cast<double>(image.height) / height;
  std::vector<double> sum(channels);
  for (int y = 0; y < height; ++y) {
    Span rows{y * sy, (y + 1) * sy};
    for (int x = 0; x < width; ++x) {
      Span columns{x * sx, (x + 1) * sx};
      std::fill(sum.begin(), sum.end(), 0.0);
      double total = 0;
      // Visits the rows the span touches, from its start rounded down to its end rounded up. Going
      // from 5 rows to 2, output row 1 spans [2.5, 5) and visits rows 2, 3 and 4 with weights 0.5,
      // 1 and 1. The min keeps a rounding error in the span's end from reaching past the last row.
      for (int v = static_cast<int>(rows.from); v < std::min(image.height, static_cast<int>(std::ceil(rows.to))); ++v) {
        double wy = Coverage(v, rows);
        for (int u = static_cast<int>(columns.from); u < std::min(image.width, static_cast<int>(std::ceil(columns.to)));
             ++u) {
          double w = wy * Coverage(u, columns);
          const std::uint8_t* p =
              image.pixels.data() +
              (static_cast<std::size_t>(v) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(u)) *
                  channels;
          for (std::size_t c = 0; c < channels; ++c) sum[c] += w * p[c];
          // Summing the weights actually used, rather than taking sx * sy, keeps an evenly
          // coloured picture the same colour despite rounding.
          total += w;
        }
      }
      std::uint8_t* q =
          out.pixels.data() +
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * channels;
      for (std::size_t c = 0; c < channels; ++c)
        q[c] = static_cast<std::uint8_t>(std::clamp(std::lround(sum[c] / total), 0L, 255L));
    }
  }
  return out;
}

DecodedImage ImageCodec::Decode(std::span<const std::uint8_t> bytes) {
  if (IsPng(bytes)) return DecodePng(bytes);
  if (IsJpeg(bytes)) return DecodeJpeg(bytes);
  throw tiko::InvalidData("The image is neither PNG nor JPEG.");
}

// Calls libpng twice: once without a buffer to learn the size, then again to fill a buffer of that
// size.
std::vector<std::uint8_t> ImageCodec::EncodePng(int width, int height, int channels,
                                                std::span<const std::uint8_t> pixels) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  // Comes before the size check, so an unsupported channel count is refused before it is used in
  // the product. Surplus pixels are accepted and ignored.
  image.format = FormatFor(channels);
  if (pixels.size() <
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels))
    throw tiko::ArgumentError("Too few pixels for the image size.");
  png_alloc_size_t size = 0;
  // With a null buffer libpng only stores the number of bytes it needs in `size`.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
    throw tiko::InvalidData(std::string("PNG encoding failed: ") + image.message);
  std::vector<std::uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr))
    throw tiko::InvalidData(std::string("PNG encoding failed: ") + image.message);
  // The second call sets `size` to the bytes written, so the vector is cut to match.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> ImageCodec::EncodeJpeg(int width, int height, std::span<const std::uint8_t> rgb,
                                                 int quality) {
  if (rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
    throw tiko::ArgumentError("Too few pixels for the image size.");
  tjhandle handle = tjInitCompress();
  if (!handle) throw tiko::InvalidData("The JPEG encoder could not start.");
  // A null buffer with size 0 lets TurboJPEG allocate the output itself, which is why it is
  // released with tjFree and not delete.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // TJSAMP_444 keeps colour at full resolution. A quality outside the range is pulled in: 0
  // becomes 1 and 150 becomes 100.
  int result = tjCompress2(handle, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_444,
                           std::clamp(quality, 1, 100), TJFLAG_ACCURATEDCT);
  std::vector<std::uint8_t> bytes;
  // Copied before tjFree releases the source. The result is tested for failure only after both
  // resources are gone.
  if (result == 0) bytes.assign(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  if (result != 0) throw tiko::InvalidData("JPEG encoding failed.");
  return bytes;
}

void ImageCodec::WritePng(const std::string& path, int width, int height, int channels,
                          std::span<const std::uint8_t> pixels) {
  // Encoding comes before the file is opened, so bad arguments do not truncate an existing file.
  auto bytes = EncodePng(width, height, channels, pixels);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Catches a failed open as well, since writing to an unopened stream leaves it in a failed
  // state.
  if (!file) throw tiko::IoError(path, "The image could not be written");
}

}  // namespace engine

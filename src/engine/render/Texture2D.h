#pragma once
// A 2D texture with a CPU copy of its pixels, rows bottom first (v = 0 is the image's bottom row).
// Made in code (SetPixels/SetPixel, then Apply) or loaded from PNG/JPEG bytes. Formats RGBA8,
// RGB8 and A8. Colours are used as stored (gamma space). A texture whose image can be read again
// (an asset file) may give its CPU copy up once it is on the GPU; the copy comes back from the
// image whenever something reads or writes the pixels or a new GL context needs them.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/GlContext.h"
#include "engine/render/Texture.h"

namespace engine {

enum class TextureFormat { RGBA8, RGB8, A8 };

class Texture2D : public Texture {
 public:
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA8, bool mipmaps = false);
  ~Texture2D() override;

  // Decodes PNG or JPEG bytes (PNG as RGBA8, JPEG as RGB8); raises InvalidData.
  static std::shared_ptr<Texture2D> FromImage(std::span<const std::uint8_t> bytes, bool mipmaps = false);
  // The engine's plain 4×4 textures, for unset texture properties.
  static std::shared_ptr<Texture2D> White();
  static std::shared_ptr<Texture2D> Black();

  TextureFormat Format() const { return format_; }
  int BytesPerPixel() const;

  Color32 GetPixel32(int x, int y) const;
  Color GetPixel(int x, int y) const { return GetPixel32(x, y).ToColor(); }
  // Bilinear sample at uv in 0..1 (clamped at the edges).
  Color GetPixelBilinear(float u, float v) const;
  void SetPixel(int x, int y, Color color);
  // Row by row from the bottom, width × height entries.
  void SetPixels32(std::span<const Color32> pixels);
  std::vector<Color32> GetPixels32() const;
  // Raw bytes in the texture's format, rows bottom first.
  void SetPixelData(std::span<const std::uint8_t> data);
  const std::vector<std::uint8_t>& PixelData() const {
    Restore();
    return pixels_;
  }
  // Uploads the CPU pixels to the GPU at the next use.
  void Apply() { uploadDirty_ = true; }
  // A smaller (or larger) copy made on the CPU with bilinear sampling, same format.
  std::shared_ptr<Texture2D> Resized(int width, int height) const;
  std::vector<std::uint8_t> EncodeToPng() const;

  // The image bytes (PNG or JPEG) the pixels were decoded from, read again on demand.
  using ImageSource = std::function<std::vector<std::uint8_t>()>;
  // From the next upload on, the CPU copy is freed once the GPU holds the pixels; `source` brings
  // it back. Writing pixels keeps the copy for good (it no longer matches the image).
  void KeepOnlyOnGpu(ImageSource source);
  // Whether the CPU copy is held right now (false while only the GPU has the pixels).
  bool HoldsPixels() const { return !released_; }

  std::uint32_t TextureId() override;

 private:
  Texture2D(int width, int height, TextureFormat format, bool mipmaps, std::vector<std::uint8_t> pixels);
  void Restore() const;
  void Own();

  TextureFormat format_;
  bool mipmaps_;
  mutable std::vector<std::uint8_t> pixels_;
  ImageSource source_;
  mutable bool released_ = false;
  GlName name_gl_;
  bool uploadDirty_ = true;
};

}  // namespace engine

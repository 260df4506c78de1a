#pragma once
// What every texture shares: size, wrap per axis, filtering and the GL texture it samples from.

#include <cstdint>
#include <string>

#include "engine/scene/Ref.h"

namespace engine {

enum class TextureWrap { Repeat, Clamp, Mirror };
enum class FilterMode { Point, Bilinear, Trilinear };

class Texture {
 public:
  virtual ~Texture() = default;
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  TextureWrap WrapU() const { return wrapU_; }
  TextureWrap WrapV() const { return wrapV_; }
  void SetWrap(TextureWrap wrap) { SetWrap(wrap, wrap); }
  void SetWrap(TextureWrap u, TextureWrap v);
  FilterMode Filter() const { return filter_; }
  void SetFilter(FilterMode filter);
  // The GL texture to sample, creating or uploading it first when needed (GL context required).
  virtual std::uint32_t TextureId() = 0;

 protected:
  void ApplySampling(std::uint32_t id, bool hasMipmaps);
  int width_ = 0;
  int height_ = 0;
  TextureWrap wrapU_ = TextureWrap::Repeat;
  TextureWrap wrapV_ = TextureWrap::Repeat;
  FilterMode filter_ = FilterMode::Bilinear;
  bool samplingDirty_ = true;
  std::string name_;
};

}  // namespace engine

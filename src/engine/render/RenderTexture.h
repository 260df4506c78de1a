#pragma once
// A texture that cameras and blits render into: an RGBA8 colour texture plus an optional 16- or
// 24-bit depth buffer, optionally multisampled (rendered into a multisampled buffer and resolved
// into the colour texture before it is sampled or read). Its GL objects are made at the first use
// and made again after the context was lost.

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/GlContext.h"
#include "engine/render/Texture.h"

namespace engine {

class RenderTexture : public Texture {
 public:
  // depthBits 0, 16 or 24; samples 1 (none) or more (MSAA, limited to what the GPU offers).
  RenderTexture(int width, int height, int depthBits = 24, int samples = 1);
  ~RenderTexture() override;

  int DepthBits() const { return depthBits_; }
  int Samples() const { return samples_; }
  // Changes the size or sample count; the GL objects are remade at the next use.
  void Resize(int width, int height);
  void SetSamples(int samples);
  bool IsCreated() const { return framebuffer_.Valid(); }
  void Create();
  void Release();

  // Binds the framebuffer to draw into (the multisampled one when there is one).
  void BindForDrawing();
  // Copies the multisampled buffer into the colour texture when drawing changed it.
  void Resolve();
  std::uint32_t TextureId() override;
  // RGBA pixels, rows bottom first.
  std::vector<Color32> ReadPixels();

 private:
  void Destroy();
  int depthBits_;
  int samples_;
  int actualSamples_ = 1;
  GlName framebuffer_;
  GLuint color_ = 0;
  GLuint depth_ = 0;
  GLuint msaaFramebuffer_ = 0;
  GLuint msaaColor_ = 0;
  GLuint msaaDepth_ = 0;
  bool needsResolve_ = false;
};

}  // namespace engine

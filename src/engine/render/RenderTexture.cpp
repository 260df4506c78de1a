/*
 * Renders into an off-screen colour texture whose GL objects are made on first need.
 * BindForDrawing creates them and picks the multisampled framebuffer if there is one; TextureId
 * and ReadPixels then copy its samples into the texture before handing anything out. Resize and
 * SetSamples drop the objects when the setting changes, so the picture is lost and the next use
 * builds new ones.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "base/Errors.h"

namespace engine {
namespace {

GLenum DepthFormat(int bits) { return bits >= 24 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16; }

// Checks whichever framebuffer is bound, so it must run before the binding changes.
void CheckComplete(const char* what) {
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw tiko::UnsupportedOperation(std::string("The GPU cannot render into this ") + what + ".");
}

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depthBits, int samples)
    : depthBits_(depthBits), samples_(std::max(1, samples)) {
  if (width <= 0 || height <= 0) throw tiko::ArgumentOutOfRange("width", "A render texture needs a positive size.");
  if (depthBits != 0 && depthBits != 16 && depthBits != 24)
    throw tiko::ArgumentOutOfRange("depthBits", "Depth is 0, 16 or 24 bits.");
  width_ = width;
  height_ = height;
  filter_ = FilterMode::Bilinear;
  wrapU_ = wrapV_ = TextureWrap::Clamp;
}

RenderTexture::~RenderTexture() { Release(); }

// An unchanged size keeps the picture. A bad size throws before Release, so the old objects
// survive it.
void RenderTexture::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  if (width <= 0 || height <= 0) throw tiko::ArgumentOutOfRange("width", "A render texture needs a positive size.");
  Release();
  width_ = width;
  height_ = height;
}

void RenderTexture::SetSamples(int samples) {
  samples = std::max(1, samples);
  if (samples == samples_) return;
  Release();
  samples_ = samples;
}

void RenderTexture::Release() {
  // Names that no longer count as valid are forgotten below without GL delete calls.
  if (framebuffer_.Valid()) Destroy();
  framebuffer_ = {};
  color_ = depth_ = msaaFramebuffer_ = msaaColor_ = msaaDepth_ = 0;
}

void RenderTexture::Destroy() {
  glDeleteFramebuffers(1, &framebuffer_.id);
  glDeleteTextures(1, &color_);
  // The colour texture is made with the framebuffer; the rest depends on depth and samples, with 0
  // for an object not made.
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  if (msaaFramebuffer_) glDeleteFramebuffers(1, &msaaFramebuffer_);
  if (msaaColor_) glDeleteRenderbuffers(1, &msaaColor_);
  if (msaaDepth_) glDeleteRenderbuffers(1, &msaaDepth_);
}

void RenderTexture::Create() {
  if (IsCreated()) return;
  GLint previous = 0;
  // Creation can happen in the middle of drawing elsewhere, through TextureId for one, so the
  // caller's framebuffer is put back at the end.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  framebuffer_ = {};
  color_ = depth_ = msaaFramebuffer_ = msaaColor_ = msaaDepth_ = 0;
  glGenTextures(1, &color_);
  glBindTexture(GL_TEXTURE_2D, color_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  ApplySampling(color_, false);
  glGenFramebuffers(1, &framebuffer_.id);
  framebuffer_.generation = GlContext::Generation();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Asking for 8 samples where the GPU allows 4 gives 4; samples_ keeps the 8.
  actualSamples_ = std::min(samples_, std::max(1, static_cast<int>(maxSamples)));
  // With multisampling, depth belongs to the multisampled framebuffer instead, as drawing happens
  // there and Resolve copies colour only.
  if (actualSamples_ <= 1 && depthBits_ > 0) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, DepthFormat(depthBits_), width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  CheckComplete("render texture");
  if (actualSamples_ > 1) {
    glGenFramebuffers(1, &msaaFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
    glGenRenderbuffers(1, &msaaColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msaaColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, actualSamples_, GL_RGBA8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor_);
    if (depthBits_ > 0) {
      glGenRenderbuffers(1, &msaaDepth_);
      glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth_);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, actualSamples_, DepthFormat(depthBits_), width_, height_);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth_);
    }
    CheckComplete("multisampled render texture");
  }
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  needsResolve_ = false;
}

void RenderTexture::BindForDrawing() {
  Create();
  glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_ ? msaaFramebuffer_ : framebuffer_.id);
  // Set at binding, since the draw calls that follow aren't seen here; the next read must copy the
  // samples again.
  if (msaaFramebuffer_) needsResolve_ = true;
}

void RenderTexture::Resolve() {
  if (!IsCreated() || !needsResolve_) return;
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.id);
  // Source and target rectangles are the same, as a multisample resolve requires.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  needsResolve_ = false;
}

// Resolving here lets a caller sample the latest drawing without a call of its own.
std::uint32_t RenderTexture::TextureId() {
  Create();
  Resolve();
  if (samplingDirty_) ApplySampling(color_, false);
  return color_;
}

std::vector<Color32> RenderTexture::ReadPixels() {
  Create();
  Resolve();
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  // glReadPixels can't read a multisampled framebuffer, so the resolved one is bound. Rows come
  // bottom first.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id);
  std::vector<Color32> pixels(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  return pixels;
}

}  // namespace engine

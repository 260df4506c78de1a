/*
 * Turns the wrap and filter settings into GL sampling parameters; the setters only mark them
 * dirty, so they need no GL context, and ApplySampling() sends them later.
 */
#include "engine/render/Texture.h"

#include "engine/render/GlContext.h"

namespace engine {
namespace {

GLint WrapMode(TextureWrap wrap) {
  switch (wrap) {
    case TextureWrap::Repeat:
      return GL_REPEAT;
    case TextureWrap::Clamp:
      return GL_CLAMP_TO_EDGE;
    case TextureWrap::Mirror:
      return GL_MIRRORED_REPEAT;
  }
  return GL_REPEAT;
}

}  // namespace

void Texture::SetWrap(TextureWrap u, TextureWrap v) {
  wrapU_ = u;
  wrapV_ = v;
  samplingDirty_ = true;
}

void Texture::SetFilter(FilterMode filter) {
  filter_ = filter;
  samplingDirty_ = true;
}

void Texture::ApplySampling(std::uint32_t id, bool hasMipmaps) {
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, WrapMode(wrapU_));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, WrapMode(wrapV_));
  // Magnifying never reads smaller levels, so Bilinear and Trilinear are the same here and differ
  // only in minify.
  GLint magnify = filter_ == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
  GLint minify = magnify;
  // A mipmap filter on a texture without its smaller levels makes it incomplete, and it would
  // sample black.
  if (hasMipmaps)
    minify = filter_ == FilterMode::Point      ? GL_NEAREST_MIPMAP_NEAREST
             : filter_ == FilterMode::Bilinear ? GL_LINEAR_MIPMAP_NEAREST
                                               : GL_LINEAR_MIPMAP_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnify);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
  samplingDirty_ = false;
}

}  // namespace engine

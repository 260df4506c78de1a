#pragma once
// The GL context that GPU objects belong to. Each new context (or a lost and restored one) gets a
// new generation; a texture, mesh, shader or render texture made in an older generation recreates
// its GL object at the next use instead of using a stale name.

#include <GLES3/gl3.h>

#include <cstdint>

namespace engine {

class GlContext {
 public:
  static std::uint64_t Generation();
  // Called when a context has been made current for the first time, or after it was lost.
  static void BeginGeneration();
  // Called before a context is destroyed: GPU objects stop deleting their names.
  static void EndGeneration();
  static bool IsCurrent();
};

// A GL object name tagged with the generation it was made in.
struct GlName {
  GLuint id = 0;
  std::uint64_t generation = 0;
  bool Valid() const { return id != 0 && generation == GlContext::Generation() && GlContext::IsCurrent(); }
};

}  // namespace engine

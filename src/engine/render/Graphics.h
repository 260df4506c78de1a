#pragma once
// The renderer: draws cameras (opaque draws batched by shader and material, then transparent
// draws back to front), blits, and keeps the main offscreen target that cameras without a target
// texture draw into. The main target may be multisampled (changeable at run time); the back
// buffer has none. Presenting copies the main target to the back buffer. Needs a current GL
// context (the app's).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"

namespace engine {

class Scene;

struct FrameStatistics {
  int drawCalls = 0;
  int shaderSwitches = 0;
  int materialSwitches = 0;
  int cameras = 0;
  int instancedDraws = 0;  // renderers drawn as instances of a shared draw
  int culled = 0;          // renderers outside a camera's view
};

class Graphics {
 public:
  // Drawable size of the screen in pixels (the window, or set by tests).
  static int ScreenWidth();
  static int ScreenHeight();
  static void SetScreenSize(int width, int height);

  // MSAA samples of the main target (1 = none).
  static int MainTargetSamples();
  static void SetMainTargetSamples(int samples);
  // The main offscreen target, sized to the screen.
  static RenderTexture& MainTarget();

  // Renders every enabled camera of the scene in depth order. Renderers whose world bounds lie
  // outside a camera's view are skipped.
  static void RenderCameras(Scene& scene);
  static void RenderCamera(Camera& camera);
  // Copies source into destination (the main target when null) through material (a plain copy
  // when null), which reads the source as "_MainTex"; the previous target is bound again after.
  static void Blit(Texture& source, RenderTexture* destination, Material* material = nullptr);
  // Draws a mesh now into the bound target with the given matrices.
  static void DrawMeshNow(Mesh& mesh, int subMesh, const Matrix4x4& model, Material& material, const Matrix4x4& view,
                          const Matrix4x4& projection, const PropertySheet* block = nullptr);
  // Binds a target for DrawMeshNow (null: the main target), with its full viewport.
  static void SetRenderTarget(RenderTexture* target);

  // Copies the main target to the back buffer (the caller swaps).
  static void Present();
  // Waits until the GPU has done every command so far, so that a measurement includes its work.
  static void Finish();
  // The main target's pixels, rows bottom first.
  static std::vector<Color32> ReadScreenPixels();
  // Writes the main target as a PNG file (rows top first, as image viewers expect).
  static void SaveScreenshot(const std::string& path);

  static const FrameStatistics& Statistics();
  static void ResetStatistics();
  // Forgets every GPU object the renderer keeps (before the context goes away).
  static void Shutdown();
};

}  // namespace engine

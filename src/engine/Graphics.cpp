/*
 * Draws cameras, single meshes and full-screen copies with OpenGL ES and brings the finished
 * picture to the window. RenderCamera gathers the visible renderers into draw items, sorts them,
 * and for each one selects the shader, fills its uniforms and draws. DrawMeshNow goes through the
 * same UseShader and ApplyUniforms steps with explicit matrices, and Blit and Present build on it.
 * One shared State holds the main target, the frame counters and a record of GL settings, so that
 * repeated settings can be skipped. Cameras without a target texture draw into the main target,
 * which Present copies to framebuffer 0.
 */
#include "engine/Graphics.h"

#include <algorithm>
#include <cmath>

#include "base/Log.h"
#include "engine/ImageCodec.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture2D.h"
#include "engine/Time.h"

namespace engine {
namespace {

// Ids of the properties that the engine fills in itself or gives a special fallback. ApplyUniforms
// can then compare integers instead of names for each uniform of each draw.
struct BuiltinIds {
  int objectToWorld = PropertyId("_ObjectToWorld");
  int worldToObject = PropertyId("_WorldToObject");
  int matrixV = PropertyId("_MatrixV");
  int matrixP = PropertyId("_MatrixP");
  int matrixVP = PropertyId("_MatrixVP");
  int matrixMVP = PropertyId("_MatrixMVP");
  int cameraPosition = PropertyId("_WorldSpaceCameraPos");
  int time = PropertyId("_Time");
  int screenParams = PropertyId("_ScreenParams");
  int color = PropertyId("_Color");
  int mainTex = PropertyId("_MainTex");
};

// The names are turned into ids at the first call, not during static initialisation.
const BuiltinIds& Ids() {
  static BuiltinIds ids;
  return ids;
}

// The settings ApplyRenderState last sent to GL. While known is false the other fields count for
// nothing and the next call sends everything, so code that changes these GL settings elsewhere has
// to clear it.
struct RenderState {
  bool known = false;
  BlendMode blend = BlendMode::Off;
  bool depthTest = true;
  bool depthWrite = true;
  CullMode cull = CullMode::Back;
};

// One submesh with one material. The pointers are borrowed from the scene for a single
// RenderCamera call; the next call clears the list before filling it.
struct DrawItem {
  int queue;
  Shader* shader;
  Material* material;
  Renderer* renderer;
  Mesh* mesh;
  int subMesh;
  float distance;
};

struct State {
  int screenWidth = 540;
  int screenHeight = 960;
  int mainSamples = 1;
  std::unique_ptr<RenderTexture> mainTarget;
  RenderState renderState;
  // The program UseShader last bound, compared there to skip repeated glUseProgram calls.
  GLuint program = 0;
  std::shared_ptr<Material> blitMaterial;
  FrameStatistics statistics;
  // Kept between cameras because clear() leaves the capacity, so a steady scene stops allocating.
  std::vector<DrawItem> items;
};

State& S() {
  static State state;
  return state;
}

// Compares blending, depth and culling with the record as three separate groups and calls GL just
// for those that differ, or for all three when the record is not known.
void ApplyRenderState(const Shader& shader) {
  RenderState& rs = S().renderState;
  if (!rs.known || rs.blend != shader.Blend()) {
    switch (shader.Blend()) {
      case BlendMode::Off: glDisable(GL_BLEND); break;
      case BlendMode::Alpha:
        glEnable(GL_BLEND);
        // Alpha gets its own factors so that it adds up as coverage. A source alpha of 0.5 over an
        // opaque pixel gives 0.5 + 1 * 0.5 = 1; with GL_SRC_ALPHA for both it would give 0.25 +
        // 0.5 = 0.75 and leave a hole in the target's alpha.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Premultiplied:
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        break;
    }
    rs.blend = shader.Blend();
  }
  if (!rs.known || rs.depthTest != shader.DepthTest() || rs.depthWrite != shader.DepthWrite()) {
    // Depth writes need the test enabled in GL; "write only" is an always-passing test.
    if (shader.DepthTest() || shader.DepthWrite()) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(shader.DepthTest() ? GL_LEQUAL : GL_ALWAYS);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(shader.DepthWrite() ? GL_TRUE : GL_FALSE);
    rs.depthTest = shader.DepthTest();
    rs.depthWrite = shader.DepthWrite();
  }
  if (!rs.known || rs.cull != shader.Cull()) {
    if (shader.Cull() == CullMode::Off) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(shader.Cull() == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    rs.cull = shader.Cull();
  }
  rs.known = true;
}

struct Frame {
  Matrix4x4 view;
  Matrix4x4 projection;
  Matrix4x4 viewProjection;
  Vector3 cameraPosition;
  Vector4 screenParams;
};

bool EndsWith(const std::string& text, const char* suffix) {
  std::size_t n = std::char_traits<char>::length(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The renderer's property block wins over the material, and the material wins over the shader
// globals. The result is null when none of the three has the property.
const PropertyValue* Lookup(int id, const PropertySheet* block, const PropertySheet& material) {
  if (block)
    if (const PropertyValue* v = block->Find(id)) return v;
  if (const PropertyValue* v = material.Find(id)) return v;
  return Shader::Globals().Find(id);
}

// Passes as many components as the uniform's type takes. Integers and booleans use x cut towards
// zero, so 2.9 becomes 2; types not listed are left untouched.
void SetVectorUniform(const ShaderUniform& u, Vector4 v) {
  switch (u.type) {
    case GL_FLOAT: glUniform1f(u.location, v.x); break;
    case GL_FLOAT_VEC2: glUniform2f(u.location, v.x, v.y); break;
    case GL_FLOAT_VEC3: glUniform3f(u.location, v.x, v.y, v.z); break;
    case GL_FLOAT_VEC4: glUniform4f(u.location, v.x, v.y, v.z, v.w); break;
    case GL_INT:
    case GL_BOOL: glUniform1i(u.location, static_cast<GLint>(v.x)); break;
    default: break;
  }
}

// Value for a vector uniform that nobody has set. White leaves a tinted colour as it is, and (1,
// 1, 0, 0) leaves texture coordinates as they are where a shader computes uv * xy + zw.
Vector4 FallbackFor(int id) {
  if (id == Ids().color) return {1, 1, 1, 1};
  if (EndsWith(PropertyName(id), "_ST")) return {1, 1, 0, 0};
  return {};
}

// Walks the shader's active uniforms and sets each one again for every draw. Built-in ids are
// tested before Lookup, so a material property with the same name cannot replace them. The
// shader's program must already be bound, since glUniform calls write to the current program.
void ApplyUniforms(Shader& shader, const Frame& frame, const Matrix4x4& model, const PropertySheet& material,
                   const PropertySheet* block) {
  const BuiltinIds& ids = Ids();
  for (const ShaderUniform& u : shader.Uniforms()) {
    int id = u.property;
    if (u.type == GL_FLOAT_MAT4) {
      Matrix4x4 m;
      if (id == ids.objectToWorld) m = model;
      else if (id == ids.worldToObject) m = model.Inverse();
      else if (id == ids.matrixV) m = frame.view;
      else if (id == ids.matrixP) m = frame.projection;
      else if (id == ids.matrixVP) m = frame.viewProjection;
      else if (id == ids.matrixMVP) m = frame.viewProjection * model;
      else if (const PropertyValue* v = Lookup(id, block, material); v && v->type == PropertyValue::Type::Matrix) m = v->matrix;
      glUniformMatrix4fv(u.location, 1, GL_FALSE, m.m);
      continue;
    }
    if (u.type == GL_SAMPLER_2D) {
      const PropertyValue* v = Lookup(id, block, material);
      Texture* texture = v && v->texture ? v->texture.get() : nullptr;
      glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
      // A missing texture becomes plain white, so a shader that multiplies by it still shows its
      // colour.
      glBindTexture(GL_TEXTURE_2D, texture ? texture->TextureId() : Texture2D::White()->TextureId());
      continue;
    }
    if (id == ids.cameraPosition) {
      SetVectorUniform(u, Vector4(frame.cameraPosition, 1));
    } else if (id == ids.time) {
      float t = Time::UnscaledTime();
      SetVectorUniform(u, {t / 20.0f, t, t * 2.0f, t * 3.0f});
    } else if (id == ids.screenParams) {
      SetVectorUniform(u, frame.screenParams);
    } else {
      const PropertyValue* v = Lookup(id, block, material);
      SetVectorUniform(u, v ? v->vector : FallbackFor(id));
    }
  }
}

// Makes the shader current for the next draw: prepares it, binds its program if that differs from
// the last one, then applies its render state. On false nothing was bound here and the caller must
// skip the draw.
bool UseShader(Shader& shader) {
  if (!shader.Prepare()) return false;
  if (S().program != shader.Program()) {
    glUseProgram(shader.Program());
    S().program = shader.Program();
    ++S().statistics.shaderSwitches;
  }
  ApplyRenderState(shader);
  return true;
}

void BindTarget(RenderTexture* target) {
  if (target) {
    target->BindForDrawing();
  } else {
    Graphics::MainTarget().BindForDrawing();
  }
}

Frame MakeFrame(const Camera& camera, int targetWidth, int targetHeight) {
  Frame f;
  f.view = camera.WorldToCameraMatrix();
  f.projection = camera.ProjectionMatrix();
  // The view is applied to a point first and the projection second, hence this order of factors.
  f.viewProjection = f.projection * f.view;
  f.cameraPosition = camera.Owner().Position();
  float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
  // Size in pixels, then one plus a texel in each direction: 540 by 960 gives about (540, 960,
  // 1.00185, 1.00104).
  f.screenParams = {w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h};
  return f;
}

// Made at the first use and kept until Shutdown. A failed search is not remembered, so a later
// call tries again.
std::shared_ptr<Material> BlitMaterial() {
  if (!S().blitMaterial) {
    auto shader = Shader::Find("Engine/Blit");
    if (!shader) return nullptr;
    S().blitMaterial = std::make_shared<Material>(shader);
  }
  return S().blitMaterial;
}

}  // namespace

int Graphics::ScreenWidth() { return S().screenWidth; }
int Graphics::ScreenHeight() { return S().screenHeight; }
// At least one pixel each way, so a minimised window cannot lead to an empty main target. The
// target itself takes on the new size at the next MainTarget call.
void Graphics::SetScreenSize(int width, int height) {
  S().screenWidth = std::max(1, width);
  S().screenHeight = std::max(1, height);
}

int Graphics::MainTargetSamples() { return S().mainSamples; }
void Graphics::SetMainTargetSamples(int samples) { S().mainSamples = std::max(1, samples); }

// Created on demand and brought to the current size and sample count at each call, which is how
// changes made by the two setters take effect. The reference stays valid until Shutdown.
RenderTexture& Graphics::MainTarget() {
  State& s = S();
  if (!s.mainTarget) s.mainTarget = std::make_unique<RenderTexture>(s.screenWidth, s.screenHeight, 24, s.mainSamples);
  s.mainTarget->Resize(s.screenWidth, s.screenHeight);
  s.mainTarget->SetSamples(s.mainSamples);
  return *s.mainTarget;
}

void Graphics::RenderCameras(Scene& scene) {
  // The list is copied and filtered before drawing, so sorting leaves the scene's own order alone.
  std::vector<Camera*> cameras;
  for (Camera* camera : scene.Cameras())
    if (camera->IsActiveAndEnabled()) cameras.push_back(camera);
  // Lower depth draws first and so ends up underneath; cameras of equal depth keep the scene's
  // order.
  std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  for (Camera* camera : cameras) GuardedCall(*camera, "rendering", [camera] { RenderCamera(*camera); });
}

// Binds the target and clears the camera's rectangle, then collects, sorts and draws. The camera
// is counted even when its rectangle is empty.
void Graphics::RenderCamera(Camera& camera) {
  State& s = S();
  ++s.statistics.cameras;
  RenderTexture* target = camera.targetTexture.get();
  BindTarget(target);
  int targetWidth = target ? target->Width() : s.screenWidth;
  int targetHeight = target ? target->Height() : s.screenHeight;
  Rect pixels = camera.PixelRect();
  auto x = static_cast<GLint>(std::lround(pixels.x)), y = static_cast<GLint>(std::lround(pixels.y));
  auto w = static_cast<GLsizei>(std::lround(pixels.width)), h = static_cast<GLsizei>(std::lround(pixels.height));
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor, so this limits clearing to the camera's
  // own rectangle.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  // A depth clear does nothing while depth writes are off, and the last shader drawn may have left
  // them off. This bypasses the record, which is therefore marked unknown next.
  glDepthMask(GL_TRUE);
  s.renderState.known = false;
  if (camera.clearMode == ClearMode::Color) {
    Color c = camera.backgroundColor;
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (camera.clearMode == ClearMode::Depth) {
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glDisable(GL_SCISSOR_TEST);
  // Left-handed meshes wind clockwise at the front.
  glFrontFace(GL_CW);

  Frame frame = MakeFrame(camera, targetWidth, targetHeight);
  Vector3 eye = frame.cameraPosition;
  Vector3 forward = camera.Owner().Forward();
  auto& items = s.items;
  items.clear();
  for (Renderer* renderer : camera.Owner().OwnerScene().Renderers()) {
    if (!renderer->IsActiveAndEnabled()) continue;
    // Bit n of the mask stands for layer n: a renderer on layer 3 is drawn if the mask contains 8.
    if (!(camera.cullingMask & (1u << renderer->Owner().Layer()))) continue;
    auto mesh = renderer->DrawnMesh();
    if (!mesh) continue;
    const auto& materials = renderer->SharedMaterials();
    // Submeshes and materials are paired by index; whatever is left over on either side is not
    // drawn.
    int count = std::min(mesh->SubMeshCount(), static_cast<int>(materials.size()));
    // Depth along the view direction, not straight-line distance. With the eye at the origin
    // looking along z, an object at (3, 0, 4) gets 4, not 5.
    float distance = Vector3::Dot(renderer->Owner().Position() - eye, forward);
    for (int i = 0; i < count; ++i) {
      Material* material = materials[static_cast<std::size_t>(i)].get();
      if (!material) continue;
      items.push_back({material->RenderQueue(), material->GetShader().get(), material,
                       renderer, mesh.get(), i, distance});
    }
  }
  // Queue comes first. Within a transparent queue, sortingOrder and then far before near decide,
  // because blending depends on what is already drawn. Opaque items are grouped by shader and
  // material address to save switches; that order has no other meaning and may differ between
  // runs. Full ties keep the order of collection.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    bool aTransparent = a.queue >= kTransparentQueue, bTransparent = b.queue >= kTransparentQueue;
    if (a.queue != b.queue) return a.queue < b.queue;
    if (aTransparent || bTransparent) {
      if (a.renderer->sortingOrder != b.renderer->sortingOrder) return a.renderer->sortingOrder < b.renderer->sortingOrder;
      return a.distance > b.distance;
    }
    if (a.shader != b.shader) return a.shader < b.shader;
    return a.material < b.material;
  });
  Mesh* boundMesh = nullptr;
  Material* lastMaterial = nullptr;
  for (const DrawItem& item : items) {
    if (!UseShader(*item.shader)) continue;
    if (item.material != lastMaterial) {
      ++s.statistics.materialSwitches;
      lastMaterial = item.material;
    }
    const PropertySheet* block = item.renderer->HasPropertyBlock() ? &item.renderer->PropertyBlock().Sheet() : nullptr;
    ApplyUniforms(*item.shader, frame, item.renderer->Owner().LocalToWorld(), item.material->Properties(), block);
    // Neighbouring items often share a mesh, so it is bound again only when it changes.
    if (item.mesh != boundMesh) {
      if (!item.mesh->Bind()) continue;
      boundMesh = item.mesh;
    }
    item.mesh->DrawSubMesh(item.subMesh);
    ++s.statistics.drawCalls;
  }
  // Leaves no vertex array bound, as a later index buffer binding would otherwise be stored in the
  // last mesh's array.
  glBindVertexArray(0);
}

// Draws at once into whatever target and viewport are current; neither is set here. If the shader
// or the mesh is not ready, nothing is drawn or counted.
void Graphics::DrawMeshNow(Mesh& mesh, int subMesh, const Matrix4x4& model, Material& material, const Matrix4x4& view,
                           const Matrix4x4& projection, const PropertySheet* block) {
  Shader& shader = *material.GetShader();
  if (!UseShader(shader)) return;
  Frame frame;
  frame.view = view;
  frame.projection = projection;
  frame.viewProjection = projection * view;
  // The inverse of the view matrix places the camera in the world, so its translation is the eye
  // position.
  frame.cameraPosition = view.Inverse().GetPosition();
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  float w = static_cast<float>(std::max(1, viewport[2])), h = static_cast<float>(std::max(1, viewport[3]));
  frame.screenParams = {w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h};
  ApplyUniforms(shader, frame, model, material.Properties(), block);
  if (!mesh.Bind()) return;
  glFrontFace(GL_CW);
  mesh.DrawSubMesh(subMesh);
  ++S().statistics.drawCalls;
  glBindVertexArray(0);
}

// Unlike BindTarget alone, this also sets the viewport to the whole target. Null means the main
// target, not the window.
void Graphics::SetRenderTarget(RenderTexture* target) {
  BindTarget(target);
  RenderTexture& bound = target ? *target : MainTarget();
  glViewport(0, 0, bound.Width(), bound.Height());
}

// Draws the source over the whole destination and then puts the caller's framebuffer and viewport
// back. If the fallback material is missing it returns before either has been changed.
void Graphics::Blit(Texture& source, RenderTexture* destination, Material* material) {
  GLint previous = 0;
  GLint viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGetIntegerv(GL_VIEWPORT, viewport);
  std::shared_ptr<Material> fallback;
  if (!material) {
    fallback = BlitMaterial();
    if (!fallback) {
      tiko::LogWarning("Blit: the shader \"Engine/Blit\" is missing.");
      return;
    }
    material = fallback.get();
  }
  // Make sure a multisampled source is resolved before its texture is read.
  source.TextureId();
  SetRenderTarget(destination);
  PropertySheet block;
  // The empty deleter makes this a borrowed pointer: the caller keeps ownership, and the block
  // must not outlive the source.
  block.SetTexture(Ids().mainTex, std::shared_ptr<Texture>(&source, [](Texture*) {}));
  // With identity view and projection this matrix alone places the quad in clip space, which runs
  // from -1 to 1 and so is 2 units wide.
  Matrix4x4 fullScreen = Matrix4x4::Scale({2, 2, 1});
  S().renderState.known = false;
  Graphics::DrawMeshNow(*Mesh::Quad(), 0, fullScreen, *material, Matrix4x4::Identity(), Matrix4x4::Identity(), &block);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Clears the window's framebuffer and draws the main target over it. Swapping the buffers is left
// to the caller. Without the blit shader the window stays black.
void Graphics::Present() {
  RenderTexture& main = MainTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, S().screenWidth, S().screenHeight);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  auto material = BlitMaterial();
  if (!material) return;
  S().renderState.known = false;
  PropertySheet block;
  // Sampling the main target resolves its multisampled buffer first.
  block.SetTexture(Ids().mainTex, std::shared_ptr<Texture>(&main, [](Texture*) {}));
  DrawMeshNow(*Mesh::Quad(), 0, Matrix4x4::Scale({2, 2, 1}), *material, Matrix4x4::Identity(), Matrix4x4::Identity(),
              &block);
}

std::vector<Color32> Graphics::ReadScreenPixels() { return MainTarget().ReadPixels(); }

void Graphics::SaveScreenshot(const std::string& path) {
  RenderTexture& main = MainTarget();
  auto pixels = main.ReadPixels();
  int width = main.Width(), height = main.Height();
  std::vector<std::uint8_t> rows(pixels.size() * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Color32& p = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      // Rows are written in reverse, because GL counts from the bottom and PNG from the top. In a
      // picture 2 wide and 3 high, pixel x 1, y 0 goes to ((3 - 1 - 0) * 2 + 1) * 4 = byte 20, in
      // the last row.
      std::size_t o = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
      rows[o] = p.r;
      rows[o + 1] = p.g;
      rows[o + 2] = p.b;
      rows[o + 3] = 255;  // the screen is opaque
    }
  ImageCodec::WritePng(path, width, height, 4, rows);
}

const FrameStatistics& Graphics::Statistics() { return S().statistics; }
void Graphics::ResetStatistics() { S().statistics = {}; }

// Drops the objects tied to the GL context; the screen size and sample count stay. The program id
// and render state are forgotten too, because a new context may hand out the same ids again and
// starts from default settings.
void Graphics::Shutdown() {
  State& s = S();
  s.mainTarget.reset();
  s.blitMaterial.reset();
  s.renderState = {};
  s.program = 0;
}

}  // namespace engine

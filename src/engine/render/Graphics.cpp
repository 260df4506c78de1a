/*
 * Turns cameras and renderers into GL calls, around one State object kept for the whole process.
 * RenderCameras orders the active cameras and passes each to RenderCamera, which collects the
 * visible sub-meshes, sorts them and draws them singly or instanced. Blit and Present draw a quad
 * through DrawMeshNow instead. State mirrors what GL was last told, so that repeated calls can be
 * skipped; code that changes GL directly must mark the mirror unknown. Present shows what the
 * cameras have already drawn, and Shutdown has to run before the context goes away.
 */
#include "engine/render/Graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/Log.h"
#include "engine/app/Time.h"
#include "engine/assets/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// The names are resolved to ids once, so that matching a uniform against the built-in ones is an
// integer comparison.
struct BuiltinIds {
  int objectToWorld = PropertyId("_ObjectToWorld");
  int worldToObject = PropertyId("_WorldToObject");
  int matrixV = PropertyId("_MatrixV");
  int matrixP = PropertyId("_MatrixP");
  int matrixVP = PropertyId("_MatrixVP");
  int matrixMVP = PropertyId("_MatrixMVP");
  // An array of three matrices in this order: object to world, its inverse, and
  // model-view-projection.
  int objectMatrices = PropertyId("_ObjectMatrices");
  int cameraPosition = PropertyId("_WorldSpaceCameraPos");
  int time = PropertyId("_Time");
  int screenParams = PropertyId("_ScreenParams");
  int color = PropertyId("_Color");
  int mainTex = PropertyId("_MainTex");
};

// Built at the first call rather than during static initialisation, so PropertyId does not run
// before main.
const BuiltinIds& Ids() {
  static BuiltinIds ids;
  return ids;
}

// Mirror of the GL blend, depth and cull settings. While known is false the other fields mean
// nothing, and the next ApplyRenderState sends all of them.
struct RenderState {
  bool known = false;
  BlendMode blend = BlendMode::Off;
  bool depthTest = true;
  bool depthWrite = true;
  CullMode cull = CullMode::Back;
};

// One sub-mesh to draw. The pointers are borrowed and are used only within the RenderCamera call
// that collected them.
struct DrawItem {
  int queue;
  Shader* shader;
  Material* material;
  Renderer* renderer;
  Mesh* mesh;
  int subMesh;
  // Depth along the camera's forward axis, not the straight-line distance to the eye.
  float distance;
  std::size_t order;  // collection order: ties keep it, as a stable sort would
};

struct State {
  int screenWidth = 540;
  int screenHeight = 960;
  int mainSamples = 1;
  std::unique_ptr<RenderTexture> mainTarget;
  RenderState renderState;
  GLuint program = 0;
  std::shared_ptr<Material> blitMaterial;
  FrameStatistics statistics;
  // One list for all cameras, cleared at the start of each collection but keeping its capacity.
  // One RenderCamera must therefore finish before the next begins.
  std::vector<DrawItem> items;
  std::vector<Camera*> cameras;  // the frame's cameras by depth, kept to reuse its capacity
  PropertySheet presentBlock;
  // Texture bound to each unit as far as the renderer knows; cleared whenever other code may
  // have bound textures (a new camera, blit or immediate draw).
  GLuint boundTextures[16] = {};
  // -1 means unknown: no unit matches it, so the next sampler selects its unit explicitly.
  int activeUnit = -1;
};

State& S() {
  static State state;
  return state;
}

// Sends only the settings that differ from the mirror. Depth test and depth write are compared as
// a pair because the GL enable flag depends on both: with test off and write on, the test is
// enabled with GL_ALWAYS and the mask is on.
void ApplyRenderState(const Shader& shader) {
  RenderState& rs = S().renderState;
  if (!rs.known || rs.blend != shader.Blend()) {
    switch (shader.Blend()) {
      case BlendMode::Off:
        glDisable(GL_BLEND);
        break;
      case BlendMode::Alpha:
        glEnable(GL_BLEND);
        // Alpha has its own source factor of one so that coverage adds up properly. Drawing alpha
        // 0.5 over a transparent target leaves 0.5; using the source alpha as factor would leave
        // 0.25.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Premultiplied:
        glEnable(GL_BLEND);
        // The colour already contains its alpha, so multiplying by it again would darken soft
        // edges.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        break;
      case BlendMode::Additive:
        // Added light covers nothing: the target keeps its alpha, so a glow drawn into a texture
        // cleared to transparent does not turn into an opaque block where the texture is shown.
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        break;
    }
    rs.blend = shader.Blend();
  }
  if (!rs.known || rs.depthTest != shader.DepthTest() || rs.depthWrite != shader.DepthWrite()) {
    // Depth writes need the test enabled in GL; "write only" is an always-passing test.
    if (shader.DepthTest() || shader.DepthWrite()) {
      glEnable(GL_DEPTH_TEST);
      // GL_LEQUAL lets a surface at exactly the stored depth pass, so the same geometry can be
      // drawn over itself.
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
  // Set only after all three groups were compared; any earlier and the later groups would trust
  // stale fields.
  rs.known = true;
}

// The values that stay the same for every draw of one camera, or of one DrawMeshNow call.
struct Frame {
  Matrix4x4 view;
  Matrix4x4 projection;
  Matrix4x4 viewProjection;
  Vector3 cameraPosition;
  Vector4 screenParams;
};

// The most specific value wins: the renderer's block, then the material, then the shader globals.
// Null means that none of them sets the property.
const PropertyValue* Lookup(int id, const PropertySheet* block, const PropertySheet& material) {
  if (block)
    if (const PropertyValue* v = block->Find(id)) return v;
  if (const PropertyValue* v = material.Find(id)) return v;
  return Shader::Globals().Find(id);
}

// Compares bit for bit with the last values and stores the new ones at once, so a caller that gets
// true must upload them. This works because GL keeps uniform values per program, even while
// another program is in use.
bool Changed(const ShaderUniform& u, const float* values, std::size_t count) {
  if (u.hasLast && std::memcmp(u.last, values, count * sizeof(float)) == 0) return false;
  std::memcpy(u.last, values, count * sizeof(float));
  u.hasLast = true;
  return true;
}

// All four components are compared whatever the uniform's type; a change in an unused one costs
// only a redundant upload.
void SetVectorUniform(const ShaderUniform& u, Vector4 v) {
  float values[4] = {v.x, v.y, v.z, v.w};
  if (!Changed(u, values, 4)) return;
  switch (u.type) {
    case GL_FLOAT:
      glUniform1f(u.location, v.x);
      break;
    case GL_FLOAT_VEC2:
      glUniform2f(u.location, v.x, v.y);
      break;
    case GL_FLOAT_VEC3:
      glUniform3f(u.location, v.x, v.y, v.z);
      break;
    case GL_FLOAT_VEC4:
      glUniform4f(u.location, v.x, v.y, v.z, v.w);
      break;
    case GL_INT:
    case GL_BOOL:
      // The cast drops the fraction, so 2.9 arrives in the shader as 2.
      glUniform1i(u.location, static_cast<GLint>(v.x));
      break;
    default:
      break;
  }
}

void SetMatrixUniform(const ShaderUniform& u, const Matrix4x4& m) {
  // GL_FALSE means no transpose: the sixteen floats are passed as they are, read by GL column by
  // column.
  if (Changed(u, m.m, 16)) glUniformMatrix4fv(u.location, 1, GL_FALSE, m.m);
}

// Fills the uniforms of the program in use, so UseProgram must come first: glUniform calls write
// to the current program. Built-in names are matched before the sheets, so a material or block
// cannot override them.
void ApplyUniforms(const std::vector<ShaderUniform>& uniforms, const Frame& frame, const Matrix4x4& model,
                   const PropertySheet& material, const PropertySheet* block) {
  const BuiltinIds& ids = Ids();
  for (const ShaderUniform& u : uniforms) {
    if (u.instanceOf >= 0 || u.instanceMatrices) continue;  // filled per instance
    int id = u.property;
    // The packed form of the object matrices: 3 x 16 = 48 floats, cached and uploaded together in
    // one call.
    if (u.type == GL_FLOAT_MAT4 && id == ids.objectMatrices && u.size == 3) {
      float values[48];
      Matrix4x4 inverse = model.Inverse(), mvp = frame.viewProjection * model;
      std::memcpy(values, model.m, sizeof model.m);
      std::memcpy(values + 16, inverse.m, sizeof inverse.m);
      std::memcpy(values + 32, mvp.m, sizeof mvp.m);
      if (Changed(u, values, 48)) glUniformMatrix4fv(u.location, 3, GL_FALSE, values);
      continue;
    }
    if (u.type == GL_FLOAT_MAT4) {
      // A matrix that is neither built in nor set anywhere becomes identity, since a zero matrix
      // would collapse every point it transforms.
      if (id == ids.objectToWorld)
        SetMatrixUniform(u, model);
      else if (id == ids.worldToObject)
        SetMatrixUniform(u, model.Inverse());
      else if (id == ids.matrixV)
        SetMatrixUniform(u, frame.view);
      else if (id == ids.matrixP)
        SetMatrixUniform(u, frame.projection);
      else if (id == ids.matrixVP)
        SetMatrixUniform(u, frame.viewProjection);
      else if (id == ids.matrixMVP)
        SetMatrixUniform(u, frame.viewProjection * model);
      else if (const PropertyValue* v = Lookup(id, block, material); v && v->type == PropertyValue::Type::Matrix)
        SetMatrixUniform(u, v->matrix);
      else
        SetMatrixUniform(u, Matrix4x4::Identity());
      continue;
    }
    if (u.type == GL_SAMPLER_2D) {
      const PropertyValue* v = Lookup(id, block, material);
      // A value that exists but carries no texture is treated like a missing one: the white
      // texture takes its place.
      Texture* texture = v && v->texture ? v->texture.get() : nullptr;
      State& s = S();
      // glBindTexture acts on the active unit, so the unit must be right before any texture is
      // touched.
      if (s.activeUnit != u.textureUnit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.textureUnit));
        s.activeUnit = u.textureUnit;
      }
      // Uploading binds on the active unit, which is this one, so the cache stays true.
      GLuint name = texture ? texture->TextureId() : Texture2D::White()->TextureId();
      auto slot = static_cast<std::size_t>(u.textureUnit) % 16;
      if (s.boundTextures[slot] != name) {
        glBindTexture(GL_TEXTURE_2D, name);
        s.boundTextures[slot] = name;
      }
      continue;
    }
    if (id == ids.cameraPosition) {
      SetVectorUniform(u, Vector4(frame.cameraPosition, 1));
    } else if (id == ids.time) {
      // Four speeds of one clock: at 40 seconds the shader sees (2, 40, 80, 120).
      float t = Time::UnscaledTime();
      SetVectorUniform(u, {t / 20.0f, t, t * 2.0f, t * 3.0f});
    } else if (id == ids.screenParams) {
      SetVectorUniform(u, frame.screenParams);
    } else {
      const PropertyValue* v = Lookup(id, block, material);
      // With no value set anywhere, the fallback stored with the uniform is used.
      SetVectorUniform(u, v ? v->vector : Vector4{u.fallback[0], u.fallback[1], u.fallback[2], u.fallback[3]});
    }
  }
}

// Zero stands for nothing remembered. A real texture name is never zero, so the next sampler on
// each unit binds again.
void ForgetTextureBindings() {
  std::fill(std::begin(S().boundTextures), std::end(S().boundTextures), 0u);
  S().activeUnit = -1;
}

// Switches program only when its GL name differs, but checks the render state each time, because
// two shaders' settings are compared by value and not by program. It returns true so that
// UseShader can chain it.
bool UseProgram(Shader& shader, const ShaderProgram& program) {
  if (S().program != program.program.id) {
    glUseProgram(program.program.id);
    S().program = program.program.id;
    ++S().statistics.shaderSwitches;
  }
  ApplyRenderState(shader);
  return true;
}

// Prepare has to succeed before Plain is read; on failure neither the program nor the render state
// is touched.
bool UseShader(Shader& shader) { return shader.Prepare() && UseProgram(shader, shader.Plain()); }

// Whether a renderer's block sets nothing the shader reads except what may differ per instance.
bool BlockFitsInstancing(const Shader& shader, const PropertySheet* block) {
  if (!block) return true;
  // An instanced property may differ between renderers, and one the shader does not read has no
  // effect. Any other entry rules instancing out, because a shared draw has a single value for it.
  for (const auto& [id, value] : block->Entries()) {
    if (shader.IsInstanced(id)) continue;
    for (const ShaderUniform& u : shader.Uniforms())
      if (u.property == id) return false;
  }
  return true;
}

// Null when the renderer has no block, which makes Lookup start at the material.
const PropertySheet* BlockOf(const DrawItem& item) {
  return item.renderer->HasPropertyBlock() ? &item.renderer->PropertyBlock().Sheet() : nullptr;
}

// Draws items [first, first + count) of one shader, material and sub-mesh as one instanced draw.
void DrawInstanced(const std::vector<DrawItem>& items, std::size_t first, int count, const ShaderProgram& program,
                   const Frame& frame) {
  // The first item speaks for the whole run in shader, material, mesh and sub-mesh; only matrices
  // and instanced properties are read per item.
  const DrawItem& lead = items[first];
  UseProgram(*lead.shader, program);
  // Shared uniforms come from the material and globals alone. ApplyUniforms skips the per-instance
  // ones, which the loop below fills.
  ApplyUniforms(program.uniforms, frame, Matrix4x4::Identity(), lead.material->Properties(), nullptr);
  // Kept between calls for its capacity, and refilled for each per-instance uniform.
  static thread_local std::vector<float> values;
  for (const ShaderUniform& u : program.uniforms) {
    if (u.instanceMatrices) {
      // Each instance takes 48 floats, three matrices in a row, so instance 2 starts at float 96.
      values.resize(static_cast<std::size_t>(count) * 48);
      for (int i = 0; i < count; ++i) {
        const Matrix4x4& model = items[first + static_cast<std::size_t>(i)].renderer->Owner().LocalToWorld();
        Matrix4x4 inverse = model.Inverse(), mvp = frame.viewProjection * model;
        float* out = values.data() + static_cast<std::size_t>(i) * 48;
        std::memcpy(out, model.m, sizeof model.m);
        std::memcpy(out + 16, inverse.m, sizeof inverse.m);
        std::memcpy(out + 32, mvp.m, sizeof mvp.m);
      }
      // GL counts matrices, not instances: 10 instances are 30 matrices.
      glUniformMatrix4fv(u.location, count * 3, GL_FALSE, values.data());
      // The array went up without passing through Changed, so the remembered values no longer
      // match what GL holds.
      u.hasLast = false;
    } else if (u.instanceOf >= 0) {
      values.resize(static_cast<std::size_t>(count) * 4);
      for (int i = 0; i < count; ++i) {
        const DrawItem& item = items[first + static_cast<std::size_t>(i)];
        const PropertyValue* v = Lookup(u.instanceOf, BlockOf(item), item.material->Properties());
        Vector4 value = v ? v->vector : Vector4{u.fallback[0], u.fallback[1], u.fallback[2], u.fallback[3]};
        // Copies the vector as four consecutive floats, so Vector4 must keep the order x, y, z, w
        // without padding.
        std::memcpy(values.data() + static_cast<std::size_t>(i) * 4, &value, sizeof value);
      }
      // Floats and vectors alike take one vector slot per instance.
      switch (u.type) {
        // GL wants the floats packed, so they are moved together in place: the x of instance 3
        // goes from index 12 to 3. Walking upwards never overwrites a value that is still to be
        // read.
        case GL_FLOAT: {
          for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i) * 4];
          glUniform1fv(u.location, count, values.data());
          break;
        }
        case GL_FLOAT_VEC2:
          for (int i = 0; i < count; ++i)
            for (int c = 0; c < 2; ++c)
              values[static_cast<std::size_t>(i * 2 + c)] = values[static_cast<std::size_t>(i * 4 + c)];
          glUniform2fv(u.location, count, values.data());
          break;
        // Drops each fourth component in the same way: instance 1 moves from floats 4 to 6 into 3
        // to 5.
        case GL_FLOAT_VEC3:
          for (int i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
              values[static_cast<std::size_t>(i * 3 + c)] = values[static_cast<std::size_t>(i * 4 + c)];
          glUniform3fv(u.location, count, values.data());
          break;
        default:
          glUniform4fv(u.location, count, values.data());
          break;
      }
      u.hasLast = false;
    }
  }
  lead.mesh->DrawSubMesh(lead.subMesh, count);
}

// Null stands for the main target, which MainTarget creates or brings up to the current size
// first.
void BindTarget(RenderTexture* target) {
  if (target) {
    target->BindForDrawing();
  } else {
    Graphics::MainTarget().BindForDrawing();
  }
}

// The six planes of a view-projection matrix; a point p is inside when dot(n, p) + d >= 0 for all.
struct Frustum {
  Vector4 planes[6];
  explicit Frustum(const Matrix4x4& m) {
    auto row = [&m](int r) { return Vector4{m.At(r, 0), m.At(r, 1), m.At(r, 2), m.At(r, 3)}; };
    Vector4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // A point is in view when -w <= x <= w in clip space, and likewise for y and z. Each bound
    // becomes a sum or difference of the w row and another row. The planes are not normalised,
    // which does not matter as only signs and equally scaled values are compared.
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
  }
  bool Touches(const Bounds& box) const {
    for (const Vector4& p : planes) {
      // How far the box extends from its centre along the plane's normal. Half extents (1, 1, 1)
      // and normal (0.6, 0, 0.8) give 1.4, so a centre at -1.5 is fully outside and one at -1.3
      // still touches.
      float reach = box.extents.x * std::fabs(p.x) + box.extents.y * std::fabs(p.y) + box.extents.z * std::fabs(p.z);
      // Only a box wholly behind one plane is rejected. A box near a corner may pass without being
      // visible, which costs a draw but loses nothing. NaN fails the comparison, so such a box is
      // kept.
      if (p.x * box.center.x + p.y * box.center.y + p.z * box.center.z + p.w < -reach) return false;
    }
    return true;
  }
};

Frame MakeFrame(const Camera& camera, int targetWidth, int targetHeight) {
  Frame f;
  f.view = camera.WorldToCameraMatrix();
  f.projection = camera.ProjectionMatrix();
  // The view is applied first, then the projection; swapping the factors would give a different
  // matrix.
  f.viewProjection = f.projection * f.view;
  f.cameraPosition = camera.Owner().Position();
  float w = static_cast<float>(targetWidth), h = static_cast<float>(targetHeight);
  // Describes the whole target, not the camera's rect. A 540 x 960 target gives about (540, 960,
  // 1.00185, 1.00104).
  f.screenParams = {w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h};
  return f;
}

// Made at the first use. A missing shader is not remembered, so a later call looks for it again.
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
void Graphics::SetScreenSize(int width, int height) {
  // At least one pixel each way, so the target is never empty and divisions by its size stay
  // finite.
  S().screenWidth = std::max(1, width);
  S().screenHeight = std::max(1, height);
}

int Graphics::MainTargetSamples() { return S().mainSamples; }
void Graphics::SetMainTargetSamples(int samples) { S().mainSamples = std::max(1, samples); }

// Size and sample count are passed on at each call, so changes made through the setters take
// effect here and not earlier. The reference stays valid until Shutdown.
RenderTexture& Graphics::MainTarget() {
  State& s = S();
  if (!s.mainTarget) s.mainTarget = std::make_unique<RenderTexture>(s.screenWidth, s.screenHeight, 24, s.mainSamples);
  s.mainTarget->Resize(s.screenWidth, s.screenHeight);
  s.mainTarget->SetSamples(s.mainSamples);
  return *s.mainTarget;
}

void Graphics::RenderCameras(Scene& scene) {
  // Reused every frame; rendering a camera never comes back here (manual renders draw one camera).
  std::vector<Camera*>& cameras = S().cameras;
  cameras.clear();
  for (Camera* camera : scene.Cameras())
    if (camera->IsActiveAndEnabled()) cameras.push_back(camera);
  // A stable insertion sort: cameras are few, and std::stable_sort would allocate a buffer.
  for (std::size_t i = 1; i < cameras.size(); ++i)
    for (std::size_t j = i; j > 0 && cameras[j]->depth < cameras[j - 1]->depth; --j)
      std::swap(cameras[j], cameras[j - 1]);
  // The screen starts black unless its first camera clears all of it anyway.
  auto first = std::find_if(cameras.begin(), cameras.end(), [](const Camera* c) { return !c->targetTexture; });
  // With no camera on the screen, or a first one covering only a part such as {0, 0, 0.5, 1},
  // pixels of the previous frame would otherwise remain.
  bool coveredByClear =
      first != cameras.end() && (*first)->clearMode == ClearMode::Color && (*first)->rect == Rect{0, 0, 1, 1};
  if (!coveredByClear) {
    MainTarget().BindForDrawing();
    glViewport(0, 0, S().screenWidth, S().screenHeight);
    // A leftover scissor rect would limit the clear to part of the target.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    // The depth mask was just set directly, so the mirror may no longer agree with GL.
    S().renderState.known = false;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (Camera* camera : cameras) GuardedCall(*camera, "rendering", [camera] { RenderCamera(*camera); });
}

// Binds and clears, collects the visible sub-meshes, sorts them, then draws. The target size comes
// from the texture, or from the screen size when there is none.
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
  // A rect that rounds to no pixels leaves the target untouched, clear included; the camera still
  // counts in the statistics.
  if (w <= 0 || h <= 0) return;
  glViewport(x, y, w, h);
  // glClear ignores the viewport but obeys the scissor, so this keeps a split-screen camera from
  // wiping its neighbours.
  glEnable(GL_SCISSOR_TEST);
  glScissor(x, y, w, h);
  // glClear skips depth while the mask is off, and the last draw before this camera may have left
  // it off.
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

  ForgetTextureBindings();
  Frame frame = MakeFrame(camera, targetWidth, targetHeight);
  Vector3 eye = frame.cameraPosition;
  Vector3 forward = camera.Owner().Forward();
  auto& items = s.items;
  items.clear();
  Frustum frustum(frame.viewProjection);
  for (Renderer* renderer : camera.Owner().OwnerScene().Renderers()) {
    if (!renderer->IsActiveAndEnabled()) continue;
    // One bit per layer: layer 5 tests the bit with value 32.
    if (!(camera.cullingMask & (1u << renderer->Owner().Layer()))) continue;
    auto mesh = renderer->DrawnMesh();
    if (!mesh) continue;
    // Renderers whose bounds lie outside the view are not drawn.
    if (!frustum.Touches(mesh->GetBounds().Transformed(renderer->Owner().LocalToWorld()))) {
      // Counted per camera, so a renderer outside two views adds two.
      ++s.statistics.culled;
      continue;
    }
    const auto& materials = renderer->SharedMaterials();
    // Sub-meshes and materials are paired by index and the surplus of either is ignored: three
    // sub-meshes with two materials give two draws.
    int count = std::min(mesh->SubMeshCount(), static_cast<int>(materials.size()));
    float distance = Vector3::Dot(renderer->Owner().Position() - eye, forward);
    if (std::isnan(distance)) distance = 0;  // the sort needs an order: a lost object sorts as if at the eye
    for (int i = 0; i < count; ++i) {
      Material* material = materials[static_cast<std::size_t>(i)].get();
      // An empty material slot leaves out its own sub-mesh only; the rest are still drawn.
      if (!material) continue;
      items.push_back({material->RenderQueue(), material->GetShader().get(), material, renderer, mesh.get(), i,
                       distance, items.size()});
    }
  }
  // std::sort with the collection order as the last key sorts as std::stable_sort would, without
  // its temporary buffer.
  std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
    bool aTransparent = a.queue >= kTransparentQueue, bTransparent = b.queue >= kTransparentQueue;
    // Past this line the queues are equal, so both items are transparent or both are opaque, and
    // the ordering stays consistent.
    if (a.queue != b.queue) return a.queue < b.queue;
    if (aTransparent || bTransparent) {
      // An explicit sorting order beats distance. Within the same order the farther item goes
      // first, 12 before 4, because blending needs what lies behind to be there already.
      if (a.renderer->sortingOrder != b.renderer->sortingOrder)
        return a.renderer->sortingOrder < b.renderer->sortingOrder;
      if (a.distance != b.distance) return a.distance > b.distance;
    } else {
      // The address order has no meaning of its own; it only brings equal shaders, materials and
      // meshes next to one another, which saves switches and forms the runs for instancing.
      if (a.shader != b.shader) return a.shader < b.shader;
      if (a.material != b.material) return a.material < b.material;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
    }
    return a.order < b.order;
  });
  // Starts as null because meshes bound before this loop are not tracked.
  Mesh* boundMesh = nullptr;
  Material* lastMaterial = nullptr;
  for (std::size_t index = 0; index < items.size(); ++index) {
    const DrawItem& item = items[index];
    // Opaque neighbours of one shader, material and sub-mesh go as one instanced draw.
    if (item.queue < kTransparentQueue && item.shader->SupportsInstancing() &&
        BlockFitsInstancing(*item.shader, BlockOf(item))) {
      // Finds one past the last item that can share the draw. Each renderer's block is checked,
      // since one unfit block ends the run there.
      std::size_t end = index + 1;
      while (end < items.size() && items[end].shader == item.shader && items[end].material == item.material &&
             items[end].mesh == item.mesh && items[end].subMesh == item.subMesh &&
             BlockFitsInstancing(*item.shader, BlockOf(items[end])))
        ++end;
      // A run of one gains nothing from instancing. That case, and a null result here, fall
      // through to the plain path below.
      const ShaderProgram* instanced = end - index >= 2 ? item.shader->PrepareInstanced() : nullptr;
      if (instanced && item.mesh->Bind()) {
        boundMesh = item.mesh;
        if (item.material != lastMaterial) {
          ++s.statistics.materialSwitches;
          lastMaterial = item.material;
        }
        while (index < end) {
          // Long runs are split at the program's instance limit: 70 items with a limit of 32 are
          // drawn as 32, 32 and 6.
          int count =
              static_cast<int>(std::min<std::size_t>(end - index, static_cast<std::size_t>(instanced->instanceCount)));
          DrawInstanced(items, index, count, *instanced, frame);
          ++s.statistics.drawCalls;
          s.statistics.instancedDraws += count;
          index += static_cast<std::size_t>(count);
        }
        // index already stands at the end of the run, and the loop's own increment would skip the
        // next item. At least two items were drawn, so this cannot wrap below zero.
        --index;
        continue;
      }
    }
    // A shader that cannot be prepared loses only this item; the others are still drawn.
    if (!UseShader(*item.shader)) continue;
    if (item.material != lastMaterial) {
      ++s.statistics.materialSwitches;
      lastMaterial = item.material;
    }
    const PropertySheet* block = item.renderer->HasPropertyBlock() ? &item.renderer->PropertyBlock().Sheet() : nullptr;
    ApplyUniforms(item.shader->Uniforms(), frame, item.renderer->Owner().LocalToWorld(), item.material->Properties(),
                  block);
    // Sorted neighbours often share a mesh, which then needs binding only once.
    if (item.mesh != boundMesh) {
      if (!item.mesh->Bind()) continue;
      boundMesh = item.mesh;
    }
    item.mesh->DrawSubMesh(item.subMesh);
    ++s.statistics.drawCalls;
  }
  // Element buffer bindings are stored in the bound vertex array, so leaving one bound would let
  // later buffer work alter the last mesh.
  glBindVertexArray(0);
}

// Draws into whatever framebuffer and viewport are bound. The material must have a shader, as it
// is dereferenced without a check.
void Graphics::DrawMeshNow(Mesh& mesh, int subMesh, const Matrix4x4& model, Material& material, const Matrix4x4& view,
                           const Matrix4x4& projection, const PropertySheet* block) {
  Shader& shader = *material.GetShader();
  if (!UseShader(shader)) return;
  Frame frame;
  frame.view = view;
  frame.projection = projection;
  frame.viewProjection = projection * view;
  // The inverse of the view matrix maps camera space to the world, so its translation is the eye
  // position.
  frame.cameraPosition = view.Inverse().GetPosition();
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // There is no camera to ask, so the size comes from GL, raised to at least 1 to keep the
  // divisions below finite.
  float w = static_cast<float>(std::max(1, viewport[2])), h = static_cast<float>(std::max(1, viewport[3]));
  frame.screenParams = {w, h, 1.0f + 1.0f / w, 1.0f + 1.0f / h};
  // The caller may have bound textures itself, so nothing remembered can be relied on here.
  ForgetTextureBindings();
  ApplyUniforms(shader.Uniforms(), frame, model, material.Properties(), block);
  if (!mesh.Bind()) return;
  glFrontFace(GL_CW);
  mesh.DrawSubMesh(subMesh);
  ++S().statistics.drawCalls;
  glBindVertexArray(0);
}

void Graphics::SetRenderTarget(RenderTexture* target) {
  BindTarget(target);
  RenderTexture& bound = target ? *target : MainTarget();
  glViewport(0, 0, bound.Width(), bound.Height());
}

void Graphics::Blit(Texture& source, RenderTexture* destination, Material* material) {
  // Only the framebuffer binding and viewport are saved and put back; blend, depth and cull stay
  // as the blit material set them.
  GLint previous = 0;
  GLint viewport[4] = {};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Holds a reference to the built-in material while the raw pointer is in use.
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
  // The sheet wants a shared pointer but the caller owns the source, so the deleter does nothing.
  // The sheet ends with this call and does not outlive the texture.
  block.SetTexture(Ids().mainTex, std::shared_ptr<Texture>(&source, [](Texture*) {}));
  // Doubled, a unit quad around the origin spans -1 to 1, which is all of clip space once view and
  // projection are identity.
  Matrix4x4 fullScreen = Matrix4x4::Scale({2, 2, 1});
  S().renderState.known = false;
  Graphics::DrawMeshNow(*Mesh::Quad(), 0, fullScreen, *material, Matrix4x4::Identity(), Matrix4x4::Identity(), &block);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void Graphics::Finish() { glFinish(); }

// Framebuffer 0 is the window's back buffer. It is cleared before the material is looked up, so
// without the blit shader the screen turns black.
void Graphics::Present() {
  RenderTexture& main = MainTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, S().screenWidth, S().screenHeight);
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  auto material = BlitMaterial();
  if (!material) return;
  S().renderState.known = false;
  // Sampling the main target resolves its multisampled buffer first. The block is kept and the
  // texture handed over without ownership (an aliasing pointer), so a present allocates nothing.
  PropertySheet& block = S().presentBlock;
  block.SetTexture(Ids().mainTex, std::shared_ptr<Texture>(std::shared_ptr<Texture>(), &main));
  DrawMeshNow(*Mesh::Quad(), 0, Matrix4x4::Scale({2, 2, 1}), *material, Matrix4x4::Identity(), Matrix4x4::Identity(),
              &block);
  --S().statistics.drawCalls;  // the copy to the screen is not a draw of the frame's content
}

std::vector<Color32> Graphics::ReadScreenPixels() { return MainTarget().ReadPixels(); }

void Graphics::SaveScreenshot(const std::string& path) {
  RenderTexture& main = MainTarget();
  auto pixels = main.ReadPixels();
  int width = main.Width(), height = main.Height();
  std::vector<std::uint8_t> rows(pixels.size() * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Color32& p =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
      // Flips the rows: at a height of 960, row 0 read from GL becomes row 959 of the image. The
      // factor 4 turns pixels into bytes.
      std::size_t o =
          (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
          4;
      rows[o] = p.r;
      rows[o + 1] = p.g;
      rows[o + 2] = p.b;
      rows[o + 3] = 255;  // the screen is opaque
    }
  ImageCodec::WritePng(path, width, height, 4, rows);
}

// The counts add up across cameras and frames until ResetStatistics is called.
const FrameStatistics& Graphics::Statistics() { return S().statistics; }
void Graphics::ResetStatistics() { S().statistics = {}; }

// Returns the mirrors and kept objects to their starting values so that nothing carries over into
// the next context.
void Graphics::Shutdown() {
  State& s = S();
  s.presentBlock.Clear();  // it points at the main target without owning it
  s.mainTarget.reset();
  s.blitMaterial.reset();
  s.cameras.clear();
  s.renderState = {};
  // A new context may hand out the same program number again, and UseProgram would then skip the
  // needed glUseProgram.
  s.program = 0;
  // The next context numbers its textures afresh: a remembered binding would skip a real one.
  std::fill(std::begin(s.boundTextures), std::end(s.boundTextures), 0u);
  s.activeUnit = -1;
  // Global shader values belong to the app that set them: the next app starts from none.
  Shader::Globals().Clear();
}

}  // namespace engine

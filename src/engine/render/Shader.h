#pragma once
// A GLSL ES 3.00 shader asset: one file with both stages, the vertex stage under `#ifdef VERTEX`
// and the fragment stage under `#ifdef FRAGMENT`. The file starts with a header of comment lines:
//   // blend: off | alpha | premultiplied | additive
//   // depth: test write | test | write | off
//   // cull: back | front | off
//   // queue: 2000
// (each optional; defaults off, test write, back, 2000). `#include "Path"` inserts another text
// asset (the shared one is "Engine/Builtin", declaring the built-in uniforms and attributes).
//   // instancing: _Color _Glow
// (optional) lets opaque draws that share mesh and material be drawn as one instanced draw; the
// listed properties may differ per renderer (through property blocks). The engine then compiles
// a second variant with INSTANCING defined, in which those uniforms become per-instance arrays
// (the include "Engine/Builtin" does the matrices); shader code reads them by their usual names.
// Compiled at the first draw; a shader that does not compile logs why and draws nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/render/GlContext.h"
#include "engine/render/PropertySheet.h"

namespace engine {

enum class BlendMode { Off, Alpha, Premultiplied, Additive };
enum class CullMode { Back, Front, Off };

// Render queues: below kTransparentQueue opaque (front to back by material), from it on
// transparent (back to front).
inline constexpr int kGeometryQueue = 2000;
inline constexpr int kTransparentQueue = 2501;

struct ShaderUniform {
  int property = -1;
  GLint location = -1;
  GLenum type = 0;
  int textureUnit = -1;
  int size = 1;                      // array length
  float fallback[4] = {0, 0, 0, 0};  // the value when nothing sets the property
  // The value last given to GL: uniforms are program state, so an unchanged value is skipped.
  mutable float last[48] = {};
  mutable bool hasLast = false;
  // In an instanced program: the property whose per-instance values this array holds, or the
  // per-instance matrices.
  int instanceOf = -1;
  bool instanceMatrices = false;
};

// One compiled variant of a shader.
struct ShaderProgram {
  GlName program;
  std::vector<ShaderUniform> uniforms;
  bool broken = false;
  std::uint64_t brokenGeneration = 0;
  int instanceCount = 1;  // instances per draw (the instanced variant)
};

class Shader {
 public:
  // Reads the header and expands includes through includeLoader (path → text or nothing);
  // raises InvalidData for a malformed header or a missing include.
  Shader(std::string name, const std::string& source,
         const std::function<std::optional<std::string>(const std::string&)>& includeLoader);
  ~Shader();

  // The shader asset at this path (through Resources); null when there is none.
  static std::shared_ptr<Shader> Find(const std::string& name);

  const std::string& Name() const { return name_; }
  BlendMode Blend() const { return blend_; }
  bool DepthTest() const { return depthTest_; }
  bool DepthWrite() const { return depthWrite_; }
  CullMode Cull() const { return cull_; }
  int Queue() const { return queue_; }
  // Whether the compiled program reads the property (compiles first when a context is current).
  bool HasProperty(int id);

  // Compiles when needed; false when the shader is broken.
  bool Prepare();
  GLuint Program() const { return plain_.program.id; }
  const std::vector<ShaderUniform>& Uniforms() const { return plain_.uniforms; }
  const ShaderProgram& Plain() const { return plain_; }

  // The properties that may differ between instances of one draw.
  const std::vector<int>& InstancedProperties() const { return instancedIds_; }
  bool SupportsInstancing() const { return !instancedIds_.empty(); }
  bool IsInstanced(int property) const;
  // The instanced variant, compiled when needed; null when it is unavailable.
  const ShaderProgram* PrepareInstanced();

  // Global properties: read by every shader whose material and block lack them.
  static PropertySheet& Globals();
  static void SetGlobalFloat(const std::string& name, float value) { Globals().SetFloat(PropertyId(name), value); }
  static void SetGlobalVector(const std::string& name, Vector4 value) { Globals().SetVector(PropertyId(name), value); }
  static void SetGlobalColor(const std::string& name, Color value) { Globals().SetColor(PropertyId(name), value); }
  static void SetGlobalTexture(const std::string& name, std::shared_ptr<Texture> value) {
    Globals().SetTexture(PropertyId(name), std::move(value));
  }
  static float GetGlobalFloat(const std::string& name) { return Globals().GetFloat(PropertyId(name)); }
  static Vector4 GetGlobalVector(const std::string& name) { return Globals().GetVector(PropertyId(name)); }

 private:
  void ParseHeader(const std::string& source);
  bool Prepare(ShaderProgram& program, bool instanced);
  bool Compile(ShaderProgram& program, bool instanced);
  std::string InstancedBody(int count) const;

  std::string name_;
  std::string body_;
  BlendMode blend_ = BlendMode::Off;
  bool depthTest_ = true;
  bool depthWrite_ = true;
  CullMode cull_ = CullMode::Back;
  int queue_ = kGeometryQueue;
  ShaderProgram plain_;
  ShaderProgram instanced_;
  std::vector<std::string> instancedNames_;
  std::vector<int> instancedIds_;
};

// Fixed attribute slots of mesh streams, bound by name before linking.
enum VertexSlot : GLuint {
  kSlotPosition = 0,
  kSlotNormal,
  kSlotTangent,
  kSlotColor,
  kSlotUv0,
  kSlotUv1,
  kSlotUv2,
  kSlotUv3
};

}  // namespace engine

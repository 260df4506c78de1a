/*
 * Turns shader text into GL programs in two phases. Construction needs no GL context: it reads the
 * header settings and pastes the includes into body_. Prepare() or PrepareInstanced() later
 * compiles body_ behind a prefix for each stage and records the active uniforms with their texture
 * units and fallback values. Both variants start from body_ and differ only in what Compile() adds
 * or rewrites. A failure is remembered with the context generation, so a broken variant is not
 * compiled again until that generation changes.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <sstream>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/assets/Resources.h"

namespace engine {
namespace {

std::string Trim(const std::string& text) {
  // Lines come from getline without their newline, but files with CRLF endings leave a carriage
  // return, which would spoil the comparisons of header values.
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

std::string Expand(const std::string& source, const std::string& shaderName,
                   const std::function<std::optional<std::string>(const std::string&)>& loader, int depth) {
  // The shader's own text is depth 0, so eight nested levels pass and the ninth raises. This also
  // ends the recursion when two files include each other.
  if (depth > 8) throw tiko::InvalidData("Shader \"" + shaderName + "\": includes nest too deep.");
  std::istringstream in(source);
  std::string line, out;
  while (std::getline(in, line)) {
    std::string trimmed = Trim(line);
    if (trimmed.starts_with("#include")) {
      auto open = trimmed.find('"');
      auto close = trimmed.rfind('"');
      // A line with a single quote finds the same position from both ends, so close <= open
      // catches it as well as an empty path.
      if (open == std::string::npos || close <= open)
        throw tiko::InvalidData("Shader \"" + shaderName + "\": malformed include: " + trimmed);
      // For #include "Engine/Builtin" the quotes are at 9 and 24, which gives 14 characters from
      // position 10.
      std::string path = trimmed.substr(open + 1, close - open - 1);
      auto text = loader(path);
      if (!text) throw tiko::InvalidData("Shader \"" + shaderName + "\": missing include \"" + path + "\".");
      // The included text is expanded too. Nothing remembers earlier paths, so a file included
      // twice is pasted twice.
      out += Expand(*text, shaderName, loader, depth + 1);
      out += '\n';
    } else {
      out += line;
      out += '\n';
    }
  }
  return out;
}

// Returns 0, which is never a valid shader name, when the stage does not compile; the driver's
// message is cut to what fits the buffer.
GLuint CompileStage(GLenum stage, const std::string& text, const std::string& name) {
  GLuint shader = glCreateShader(stage);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    tiko::LogWarning("Shader \"" + name + "\" " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                     " stage does not compile: " + log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

Shader::Shader(std::string name, const std::string& source,
               const std::function<std::optional<std::string>(const std::string&)>& includeLoader)
    : name_(std::move(name)) {
  // The header is read from the source before expansion, so settings written in an included file
  // do not count. From here on name_ must be used, as name has been moved from.
  ParseHeader(source);
  body_ = Expand(source, name_, includeLoader, 0);
}

Shader::~Shader() {
  if (plain_.program.Valid()) glDeleteProgram(plain_.program.id);
  if (instanced_.program.Valid()) glDeleteProgram(instanced_.program.id);
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) { return Resources::LoadShader(name); }

PropertySheet& Shader::Globals() {
  // Made at the first call, so code that runs during static initialisation can already set
  // globals.
  static PropertySheet globals;
  return globals;
}

// A comment line without a colon and a key that is not known are skipped, but a known key with a
// bad value raises. When a key is repeated the last value wins, except that instancing lists add
// up.
void Shader::ParseHeader(const std::string& source) {
  std::istringstream in(source);
  std::string line;
  while (std::getline(in, line)) {
    std::string trimmed = Trim(line);
    if (trimmed.empty()) continue;
    if (trimmed.rfind("//", 0) != 0) break;  // the header ends at the first line of code
    std::string content = Trim(trimmed.substr(2));
    auto colon = content.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trim(content.substr(0, colon));
    std::string value = Trim(content.substr(colon + 1));
    // Only builds the exception; each branch throws it itself.
    auto bad = [&] { return tiko::InvalidData("Shader \"" + name_ + "\": unknown " + key + " \"" + value + "\"."); };
    if (key == "blend") {
      if (value == "off")
        blend_ = BlendMode::Off;
      else if (value == "alpha")
        blend_ = BlendMode::Alpha;
      else if (value == "premultiplied")
        blend_ = BlendMode::Premultiplied;
      else if (value == "additive")
        blend_ = BlendMode::Additive;
      else
        throw bad();
    } else if (key == "depth") {
      // The value must match exactly: "write test" is refused.
      if (value == "test write")
        depthTest_ = true, depthWrite_ = true;
      else if (value == "test")
        depthTest_ = true, depthWrite_ = false;
      else if (value == "write")
        depthTest_ = false, depthWrite_ = true;
      else if (value == "off")
        depthTest_ = false, depthWrite_ = false;
      else
        throw bad();
    } else if (key == "cull") {
      if (value == "back")
        cull_ = CullMode::Back;
      else if (value == "front")
        cull_ = CullMode::Front;
      else if (value == "off")
        cull_ = CullMode::Off;
      else
        throw bad();
    } else if (key == "instancing") {
      std::istringstream names(value);
      std::string property;
      // Names and ids are kept in step: the names serve to rewrite the source, the ids to answer
      // lookups.
      while (names >> property) {
        instancedNames_.push_back(property);
        instancedIds_.push_back(PropertyId(property));
      }
    } else if (key == "queue") {
      try {
        std::size_t used = 0;
        queue_ = std::stoi(value, &used);
        // stoi stops at the first character that is not part of the number: "2000x" reads 2000
        // with used 4 against a size of 5, and is refused.
        if (used != value.size()) throw bad();
      } catch (const std::logic_error&) {
        // Text without digits and numbers too large for an int both arrive here, as
        // invalid_argument and out_of_range are logic errors.
        throw bad();
      }
    }
  }
}

bool Shader::Prepare() { return Prepare(plain_, false); }

bool Shader::IsInstanced(int property) const {
  return std::find(instancedIds_.begin(), instancedIds_.end(), property) != instancedIds_.end();
}

const ShaderProgram* Shader::PrepareInstanced() {
  if (!SupportsInstancing()) return nullptr;
  return Prepare(instanced_, true) ? &instanced_ : nullptr;
}

bool Shader::Prepare(ShaderProgram& program, bool instanced) {
  if (program.program.Valid()) return true;
  // Having no context is not held against the shader: broken stays as it was, so a later call can
  // still compile.
  if (!GlContext::IsCurrent()) return false;
  // Without this check a broken shader would be compiled again at every call. A new context
  // generation gives it another try.
  if (program.broken && program.brokenGeneration == GlContext::Generation()) return false;
  program.broken = !Compile(program, instanced);
  program.brokenGeneration = GlContext::Generation();
  return !program.broken;
}

std::string Shader::InstancedBody(int count) const {
  // Each per-instance property's declaration becomes an array read at the instance's index.
  std::string body = body_;
  // Each pass rewrites the result of the one before. With a count of 14, "uniform vec4 _Color;"
  // becomes "uniform vec4 _Color_Instances[14];" followed by a define that turns _Color into
  // _Color_Instances[INSTANCE_ID].
  for (const std::string& name : instancedNames_) {
    std::istringstream in(body);
    std::string line, out;
    bool found = false;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string keyword, type, declared;
      words >> keyword >> type >> declared;
      // The keyword, type and name must be the first three words of the line. A precision word
      // between them shifts the name to fourth place, and the property then counts as not
      // declared.
      if (!found && keyword == "uniform" && (declared == name + ";" || declared == name)) {
        out += "uniform " + type + " " + name + "_Instances[" + std::to_string(count) + "];\n";
        out += "#define " + name + " " + name + "_Instances[INSTANCE_ID]\n";
        found = true;
      } else {
        out += line + "\n";
      }
    }
    if (!found) throw tiko::InvalidData("Shader \"" + name_ + "\": instanced property " + name + " is not declared.");
    body = out;
  }
  return body;
}

bool Shader::Compile(ShaderProgram& target, bool instanced) {
  // Locations from an earlier context mean nothing in the new program. The old name is dropped
  // without deleting it, because Prepare() only comes here when it is no longer valid.
  target.program = {};
  target.uniforms.clear();
  // GLSL wants the version directive before anything else, so this goes in front of the defines
  // and the body.
  const std::string prefix = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  std::string body = body_;
  std::string vertexPrefix = "#define VERTEX 1\n", fragmentPrefix = "#define FRAGMENT 1\n", vertexSuffix;
  if (instanced) {
    // Per instance: three matrices and one vector per listed property; leave room for the rest.
    GLint vectors = 256;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    int perInstance = 12 + static_cast<int>(instancedNames_.size());
    // With 256 vectors and one listed property, (256 - 64) / 13 gives 14 instances; with 1024 it
    // would give 73, which is limited to 64.
    int count = std::clamp((static_cast<int>(vectors) - 64) / perInstance, 1, 64);
    // A single instance per draw gains nothing over the plain program, so the variant counts as
    // unavailable.
    if (count < 2) return false;
    target.instanceCount = count;
    try {
      // A listed property that is not declared raises here; catching it loses only the instanced
      // variant and leaves the plain one usable.
      body = InstancedBody(count);
    } catch (const tiko::InvalidData& error) {
      tiko::LogWarning(error.what());
      return false;
    }
    std::string defines = "#define INSTANCING 1\n#define INSTANCE_COUNT " + std::to_string(count) + "\n";
    // The define renames the vertex stage's own main, so that the suffix can supply the real one,
    // which stores the instance index and then calls it.
    vertexPrefix += defines + "#define main engine_instanced_main\n";
    fragmentPrefix += defines;
    // The fragment stage learns its instance through a flat varying.
    vertexSuffix =
        "\n#undef main\nflat out int v_InstanceId;\nvoid main() {\n  v_InstanceId = gl_InstanceID;\n"
        "  engine_instanced_main();\n}\n";
  }
  std::string variant = name_ + (instanced ? " (instanced)" : "");
  // Both stages are compiled before either result is looked at, so one attempt logs the errors of
  // both.
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, prefix + vertexPrefix + body + vertexSuffix, variant);
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, prefix + fragmentPrefix + body, variant);
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  // The order must match VertexSlot, since the index is the slot. Bindings only take effect at the
  // next link, so they come before glLinkProgram.
  const char* attributes[] = {"a_Position",  "a_Normal",    "a_Tangent",   "a_Color",
                              "a_TexCoord0", "a_TexCoord1", "a_TexCoord2", "a_TexCoord3"};
  for (GLuint slot = 0; slot < 8; ++slot) glBindAttribLocation(program, slot, attributes[slot]);
  glLinkProgram(program);
  // GL keeps attached shaders until the program goes, so these calls leave nothing to free later,
  // whether or not the link succeeds.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    tiko::LogWarning("Shader \"" + variant + "\" does not link: " + log);
    glDeleteProgram(program);
    return false;
  }
  target.program = {program, GlContext::Generation()};
  // glUniform1i below writes to the program in use. It stays in use when this returns.
  glUseProgram(program);
  GLint count = 0;
  glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  int unit = 0;
  for (GLint i = 0; i < count; ++i) {
    char name[256] = {};
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
    std::string uniform = name;
    // GL reports an array as "_Color_Instances[0]"; the property goes by the name without the
    // bracket, while the location is asked for with the full name.
    if (auto bracket = uniform.find('['); bracket != std::string::npos) uniform.resize(bracket);
    ShaderUniform u;
    u.property = PropertyId(uniform);
    u.location = glGetUniformLocation(program, name);
    if (u.location < 0) continue;  // a member of a uniform block
    u.type = type;
    u.size = size;
    if (instanced) {
      u.instanceMatrices = uniform == "_InstanceMatrices";
      // Ties the rewritten array back to the property it came from, so "_Color_Instances" carries
      // the id of _Color.
      for (const std::string& property : instancedNames_)
        if (uniform == property + "_Instances") u.instanceOf = PropertyId(property);
    }
    if (type == GL_SAMPLER_2D) {
      // Units are handed out in the order GL lists the samplers. They are program state, so
      // setting them once here is enough.
      u.textureUnit = unit++;
      glUniform1i(u.location, u.textureUnit);
    }
    // Unset colours are white and unset texture transforms the identity.
    std::string base = u.instanceOf >= 0 ? PropertyName(u.instanceOf) : uniform;
    if (base == "_Color") u.fallback[0] = u.fallback[1] = u.fallback[2] = u.fallback[3] = 1.0f;
    // A texture transform such as _MainTex_ST falls back to (1, 1, 0, 0), a scale of one and no
    // offset.
    if (base.size() > 3 && base.compare(base.size() - 3, 3, "_ST") == 0) u.fallback[0] = u.fallback[1] = 1.0f;
    target.uniforms.push_back(u);
  }
  return true;
}

bool Shader::HasProperty(int id) {
  // The two ways can differ: a compiled program lists only uniforms the code really uses, while
  // the source also shows declared ones that the compiler would drop.
  if (!Prepare()) {
    // Without a compiled program, look for the declaration in the source.
    std::istringstream in(body_);
    std::string line;
    const std::string& wanted = PropertyName(id);
    while (std::getline(in, line)) {
      std::string trimmed = Trim(line);
      if (trimmed.rfind("uniform ", 0) != 0) continue;
      // In "uniform vec4 _Color;" the semicolon is at 19 and the last space before it at 12, which
      // leaves "_Color". Stopping at a bracket too finds the name of an array.
      auto end = trimmed.find_first_of(";[");
      auto start = trimmed.find_last_of(' ', end);
      if (end != std::string::npos && start != std::string::npos &&
          trimmed.substr(start + 1, end - start - 1) == wanted)
        return true;
    }
    return false;
  }
  for (const auto& u : plain_.uniforms)
    if (u.property == id) return true;
  return false;
}

}  // namespace engine

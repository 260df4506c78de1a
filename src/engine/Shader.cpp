/*
 * Turns one source text into a GL program together with its render settings. The constructor reads
 * the settings from the leading comment lines and expands the includes, without any GL call.
 * Compiling waits until Prepare is first called with a current context, and happens again when the
 * program's context is gone. Compile also records the active uniforms, which the drawing code
 * walks to fill in values and HasProperty searches.
 */
#include "engine/Shader.h"

#include <sstream>

#include "base/Errors.h"
#include "base/Log.h"
#include "engine/Resources.h"

namespace engine {
namespace {

std::string Trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Replaces each include line by the text the loader returns, recursively. Only a line that begins
// with #include after trimming counts, so one behind // stays as it is.
std::string Expand(const std::string& source, const std::string& shaderName,
                   const std::function<std::optional<std::string>(const std::string&)>& loader, int depth) {
  // The shader itself is depth 0, so eight nested levels work and a ninth throws. This also ends a
  // file that includes itself.
  if (depth > 8) throw tiko::InvalidData("Shader \"" + shaderName + "\": includes nest too deep.");
  std::istringstream in(source);
  std::string line, out;
  while (std::getline(in, line)) {
    std::string trimmed = Trim(line);
    if (trimmed.rfind("#include", 0) == 0) {
      auto open = trimmed.find('"');
      auto close = trimmed.rfind('"');
      // The path lies between the first and the last quote. With a single quote both positions are
      // equal, and without one nothing is found; both are refused, as is the form with angle
      // brackets.
      if (open == std::string::npos || close <= open)
        throw tiko::InvalidData("Shader \"" + shaderName + "\": malformed include: " + trimmed);
      std::string path = trimmed.substr(open + 1, close - open - 1);
      auto text = loader(path);
      if (!text) throw tiko::InvalidData("Shader \"" + shaderName + "\": missing include \"" + path + "\".");
      out += Expand(*text, shaderName, loader, depth + 1);
      out += '\n';
    } else {
      out += line;
      out += '\n';
    }
  }
  return out;
}

// Returns 0 on failure after logging the driver's message, cut to what fits the buffer. On success
// the caller owns the stage and must delete it.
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
  // The header is read from the shader's own text before expansion, so settings written in an
  // included file have no effect.
  ParseHeader(source);
  body_ = Expand(source, name_, includeLoader, 0);
}

Shader::~Shader() {
  if (program_.Valid()) glDeleteProgram(program_.id);
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) { return Resources::LoadShader(name); }

// One sheet shared by all shaders. Drawing asks it last, after the property block and the
// material.
PropertySheet& Shader::Globals() {
  static PropertySheet globals;
  return globals;
}

// Reads lines such as "// blend: alpha" up to the first line that is neither blank nor a comment.
// An unknown key is skipped, so ordinary comments may contain a colon; a known key with an unknown
// value throws.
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
    auto bad = [&] { return tiko::InvalidData("Shader \"" + name_ + "\": unknown " + key + " \"" + value + "\"."); };
    if (key == "blend") {
      if (value == "off") blend_ = BlendMode::Off;
      else if (value == "alpha") blend_ = BlendMode::Alpha;
      else if (value == "premultiplied") blend_ = BlendMode::Premultiplied;
      else if (value == "additive") blend_ = BlendMode::Additive;
      else throw bad();
    } else if (key == "depth") {
      if (value == "test write") depthTest_ = true, depthWrite_ = true;
      else if (value == "test") depthTest_ = true, depthWrite_ = false;
      else if (value == "write") depthTest_ = false, depthWrite_ = true;
      else if (value == "off") depthTest_ = false, depthWrite_ = false;
      else throw bad();
    } else if (key == "cull") {
      if (value == "back") cull_ = CullMode::Back;
      else if (value == "front") cull_ = CullMode::Front;
      else if (value == "off") cull_ = CullMode::Off;
      else throw bad();
    } else if (key == "queue") {
      try {
        std::size_t used = 0;
        queue_ = std::stoi(value, &used);
        // stoi stops at the first character that is no digit, so "30x" would pass as 30. It uses 2
        // of 3 characters there, and the difference is refused.
        if (used != value.size()) throw bad();
      } catch (const std::logic_error&) {
        throw bad();
      }
    }
  }
}

// Cheap to call before every draw. A failure is remembered for the current context generation, so
// a broken shader is compiled and logged once, not every frame; a new context gets a fresh
// attempt. Having no context is not recorded as a failure.
bool Shader::Prepare() {
  if (program_.Valid()) return true;
  if (!GlContext::IsCurrent()) return false;
  if (broken_ && brokenGeneration_ == GlContext::Generation()) return false;
  broken_ = !Compile();
  brokenGeneration_ = GlContext::Generation();
  return !broken_;
}

bool Shader::Compile() {
  program_ = {};
  uniforms_.clear();
  // GLSL ES wants the version on the very first line, so it is put in front here. Both stages are
  // compiled from the same body, which tells them apart by VERTEX and FRAGMENT.
  const std::string prefix = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  GLuint vertex = CompileStage(GL_VERTEX_SHADER, prefix + "#define VERTEX 1\n" + body_, name_);
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, prefix + "#define FRAGMENT 1\n" + body_, name_);
  // Both stages have been tried by now, so errors in either one reach the log in a single run.
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  const char* attributes[] = {"a_Position", "a_Normal", "a_Tangent", "a_Color",
                              "a_TexCoord0", "a_TexCoord1", "a_TexCoord2", "a_TexCoord3"};
  // Locations take effect at linking, so they must be bound before it. With the same slot for
  // a_Position and the others in every program, one vertex layout fits all shaders.
  for (GLuint slot = 0; slot < 8; ++slot) glBindAttribLocation(program, slot, attributes[slot]);
  glLinkProgram(program);
  // The stages are still attached, so GL only marks them here and frees them along with the
  // program.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    tiko::LogWarning("Shader \"" + name_ + "\" does not link: " + log);
    glDeleteProgram(program);
    return false;
  }
  program_ = {program, GlContext::Generation()};
  // glUniform1i below writes to the program in use, so this one has to be current.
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
    // GL reports an array as "name[0]". The property id takes the bare name, while the location is
    // still asked for with the full one.
    if (auto bracket = uniform.find('['); bracket != std::string::npos) uniform.resize(bracket);
    ShaderUniform u;
    u.property = PropertyId(uniform);
    u.location = glGetUniformLocation(program, name);
    u.type = type;
    if (type == GL_SAMPLER_2D) {
      // Texture units are dealt out in the order of the active samplers: 0, 1, 2. The program
      // keeps these values, so drawing only has to bind textures to the units.
      u.textureUnit = unit++;
      glUniform1i(u.location, u.textureUnit);
    }
    uniforms_.push_back(u);
  }
  return true;
}

// Asks the linked program if there is one, and otherwise searches the source. The two can differ,
// because the linker may drop a uniform that is declared but not used.
bool Shader::HasProperty(int id) {
  if (!Prepare()) {
    // Without a compiled program, look for the declaration in the source.
    std::istringstream in(body_);
    std::string line;
    const std::string& wanted = PropertyName(id);
    while (std::getline(in, line)) {
      std::string trimmed = Trim(line);
      if (trimmed.rfind("uniform ", 0) != 0) continue;
      // The name stands between the last space and the first ";" or "[". In "uniform vec4 _Color;"
      // these are positions 12 and 19, which leaves the six characters of _Color.
      auto end = trimmed.find_first_of(";[");
      auto start = trimmed.find_last_of(' ', end);
      if (end != std::string::npos && start != std::string::npos && trimmed.substr(start + 1, end - start - 1) == wanted)
        return true;
    }
    return false;
  }
  for (const auto& u : uniforms_)
    if (u.property == id) return true;
  return false;
}

}  // namespace engine

/*
 * Collects geometry into a StageModel and turns it into one glTF binary in memory. Vertex and
 * Triangle fill a primitive, AddPart stores primitives as a mesh with a root node, and WriteGlb
 * serializes the whole model. On the way out positions, normals, tangents, triangle order and node
 * poses are mirrored in z together; changing one alone would break their agreement. One GlbBuffer
 * serves all primitives of a model, and its views and size may be read only after the last
 * primitive is written.
 */
#include "content/StageModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/Errors.h"
#include "base/Json.h"

namespace tiko::content {

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// A zero vector has no direction, so it yields straight up instead of dividing by zero.
Vec3 Normalized(Vec3 v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0 ? v * (1.0f / length) : Vec3{0, 1, 0};
}

// a, b and c must already be vertices of this primitive, as they index positions unchecked;
// outward needs a direction, not unit length.
void ModelPrimitive::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, Vec3 outward) {
  const Vec3 pa = positions[a], pb = positions[b], pc = positions[c];
  // With a at the origin, b on +x and c on +y the cross product points to +z; for an outward of
  // (0, 0, −1) the dot product is negative and a, c, b is stored. Zero keeps the given order.
  if (Dot(Cross(pb - pa, pc - pa), outward) < 0) std::swap(b, c);
  triangles.insert(triangles.end(), {a, b, c});
}

// Grows three streams together, which keeps them at the equal length Primitive checks for.
// Tangents are left to the caller.
std::uint32_t ModelPrimitive::Vertex(Vec3 position, Vec3 normal, Uv uv) {
  positions.push_back(position);
  normals.push_back(Normalized(normal));
  uvs.push_back(uv);
  return static_cast<std::uint32_t>(positions.size() - 1);
}

int StageModel::AddPart(const std::string& name, Vec3 position, std::vector<ModelPrimitive> primitives) {
  meshes.push_back({name, std::move(primitives)});
  ModelNode node;
  node.name = name;
  node.position = position;
  node.mesh = static_cast<int>(meshes.size()) - 1;
  nodes.push_back(std::move(node));
  // A glTF scene lists only top-level nodes, so a caller who makes this node a child must also
  // take it out of roots.
  roots.push_back(static_cast<int>(nodes.size()) - 1);
  return roots.back();
}

namespace {

constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementBuffer = 34963;

// The binary chunk and the views and accessors that describe it.
class GlbBuffer {
 public:
  // components must agree with type, because it turns floats into elements: 24 floats of VEC3
  // count as 8.
  int Floats(const std::vector<float>& values, int components, const char* type) {
    const int view = View(values.data(), values.size() * sizeof(float), kArrayBuffer);
    JsonValue accessor = {{"bufferView", view},
                          {"componentType", kFloat},
                          {"count", values.size() / static_cast<std::size_t>(components)},
                          {"type", type}};
    // glTF requires min and max for positions; normals, also of three components, get them too.
    if (components == 3) Limits(accessor, values);
    return Accessor(std::move(accessor));
  }

  int Indices(const std::vector<std::uint32_t>& indices, std::size_t vertexCount) {
    int view;
    int type = kUnsignedInt;
    // With 65535 vertices the highest index is 65534, which avoids 65535, a value glTF reserves;
    // one vertex more switches to 32 bits. Indices must be below vertexCount, or narrowing would
    // cut them.
    if (vertexCount <= std::numeric_limits<std::uint16_t>::max()) {
      std::vector<std::uint16_t> narrow(indices.begin(), indices.end());
      view = View(narrow.data(), narrow.size() * sizeof(std::uint16_t), kElementBuffer);
      type = kUnsignedShort;
    } else {
      view = View(indices.data(), indices.size() * sizeof(std::uint32_t), kElementBuffer);
    }
    return Accessor({{"bufferView", view}, {"componentType", type}, {"count", indices.size()}, {"type", "SCALAR"}});
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  const JsonValue& Views() const { return views_; }
  const JsonValue& Accessors() const { return accessors_; }

 private:
  // Copies the data, so the caller's vector may go away afterwards. Padding makes the next block
  // start on a multiple of 4, while byteLength keeps the true size: three 16-bit indices record 6
  // bytes and occupy 8.
  int View(const void* data, std::size_t size, int target) {
    const std::size_t offset = bytes_.size();
    bytes_.resize(offset + size);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (size) std::memcpy(bytes_.data() + offset, data, size);
    while (bytes_.size() % 4) bytes_.push_back(0);
    views_.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}, {"target", target}});
    return static_cast<int>(views_.size()) - 1;
  }

  int Accessor(JsonValue accessor) {
    accessors_.push_back(std::move(accessor));
    return static_cast<int>(accessors_.size()) - 1;
  }

  static void Limits(JsonValue& accessor, const std::vector<float>& values) {
    // lowest() is the most negative float; min() is the smallest positive one and would spoil the
    // maximum of all-negative values.
    std::vector<float> low(3, std::numeric_limits<float>::max()), high(3, std::numeric_limits<float>::lowest());
    for (std::size_t i = 0; i < values.size(); ++i) {
      low[i % 3] = std::min(low[i % 3], values[i]);
      high[i % 3] = std::max(high[i % 3], values[i]);
    }
    accessor["min"] = low;
    accessor["max"] = high;
  }

  std::vector<std::uint8_t> bytes_;
  JsonValue views_ = JsonValue::array();
  JsonValue accessors_ = JsonValue::array();
};

// Stage (x, y, z) to the file's (x, y, −z); the same for normals.
std::vector<float> FileVectors(const std::vector<Vec3>& vectors) {
  std::vector<float> out;
  out.reserve(vectors.size() * 3);
  for (const Vec3& v : vectors) out.insert(out.end(), {v.x, v.y, -v.z});
  return out;
}

// Tangents mirror like vectors; the mirror also turns the bitangent's side.
std::vector<float> FileTangents(const std::vector<Tangent>& tangents) {
  std::vector<float> out;
  out.reserve(tangents.size() * 4);
  // Normal +y and tangent +x with w = 1 have the bitangent −z, which mirrors to +z; the cross
  // product of the mirrored vectors is still −z, so w must become −1.
  for (const Tangent& t : tangents) out.insert(out.end(), {t.x, t.y, -t.z, -t.w});
  return out;
}

// glTF's v = 0 is the image's top row.
std::vector<float> FileUvs(const std::vector<Uv>& uvs) {
  std::vector<float> out;
  out.reserve(uvs.size() * 2);
  for (const Uv& uv : uvs) out.insert(out.end(), {uv.u, 1.0f - uv.v});
  return out;
}

// Mirroring z turns clockwise triangles counter-clockwise, as glTF wants them.
std::vector<std::uint32_t> FileTriangles(const std::vector<std::uint32_t>& triangles) {
  std::vector<std::uint32_t> out(triangles);
  // (0, 1, 2) becomes (0, 2, 1). Testing i + 2 avoids unsigned wrap-around on an empty list.
  for (std::size_t i = 0; i + 2 < out.size(); i += 3) std::swap(out[i + 1], out[i + 2]);
  return out;
}

// Writes the streams to the buffer and returns JSON that refers to them by accessor index. A throw
// can leave the buffer partly filled, but WriteGlb then abandons it.
JsonValue Primitive(const ModelPrimitive& primitive, GlbBuffer& buffer) {
  if (primitive.positions.size() != primitive.normals.size() || primitive.positions.size() != primitive.uvs.size())
    throw InvalidData("model primitive with uneven vertex streams");
  JsonValue attributes = JsonValue::object();
  attributes["POSITION"] = buffer.Floats(FileVectors(primitive.positions), 3, "VEC3");
  attributes["NORMAL"] = buffer.Floats(FileVectors(primitive.normals), 3, "VEC3");
  attributes["TEXCOORD_0"] = buffer.Floats(FileUvs(primitive.uvs), 2, "VEC2");
  if (!primitive.tangents.empty()) {
    if (primitive.tangents.size() != primitive.positions.size())
      throw InvalidData("model primitive with uneven tangents");
    attributes["TANGENT"] = buffer.Floats(FileTangents(primitive.tangents), 4, "VEC4");
  }
  const int indices = buffer.Indices(FileTriangles(primitive.triangles), primitive.positions.size());
  return {{"attributes", attributes}, {"indices", indices}, {"material", primitive.material}, {"mode", 4}};
}

JsonValue Node(const ModelNode& node) {
  const float* q = node.rotation;
  // A quarter turn about y, (0, 0.707, 0, 0.707), gets its y negated, while a turn about z stays
  // the same. Scale acts along each axis alone, so the mirror leaves it unchanged.
  JsonValue out = {{"name", node.name},
                   {"translation", {node.position.x, node.position.y, -node.position.z}},
                   // A rotation mirrored in z: the axis keeps z and the angle turns the other way.
                   {"rotation", {-q[0], -q[1], q[2], q[3]}},
                   {"scale", {node.scale.x, node.scale.y, node.scale.z}}};
  // −1 means no mesh and isn't a valid glTF index, so the key is omitted.
  if (node.mesh >= 0) out["mesh"] = node.mesh;
  if (!node.children.empty()) out["children"] = node.children;
  return out;
}

JsonValue Material(const ModelMaterial& material) {
  const Rgba& c = material.color;
  return {{"name", material.name},
          {"pbrMetallicRoughness",
           {{"baseColorFactor", {c.r, c.g, c.b, c.a}},
            {"metallicFactor", material.metallic},
            {"roughnessFactor", material.roughness}}}};
}

void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Lowest byte first on any machine, as the format demands: 0x46546C67 comes out as 67 6C 54 46.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Trailing spaces are legal in JSON and bring its chunk to a multiple of 4; bin needs no padding
// here because GlbBuffer pads each block.
std::vector<std::uint8_t> Container(std::string json, const std::vector<std::uint8_t>& bin) {
  while (json.size() % 4) json.push_back(' ');
  std::vector<std::uint8_t> out;
  out.reserve(28 + json.size() + bin.size());
  AppendWord(out, 0x46546C67);  // "glTF"
  AppendWord(out, 2);
  // The file header takes 12 bytes and each chunk header 8: JSON of 101 bytes, padded to 104, and
  // 200 of bin give 332.
  AppendWord(out, static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  AppendWord(out, static_cast<std::uint32_t>(json.size()));
  AppendWord(out, 0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  AppendWord(out, static_cast<std::uint32_t>(bin.size()));
  AppendWord(out, 0x004E4942);  // "BIN\0"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

}  // namespace

std::vector<std::uint8_t> WriteGlb(const StageModel& model) {
  GlbBuffer buffer;
  JsonValue meshes = JsonValue::array();
  for (const ModelMesh& mesh : model.meshes) {
    JsonValue primitives = JsonValue::array();
    for (const ModelPrimitive& primitive : mesh.primitives) primitives.push_back(Primitive(primitive, buffer));
    meshes.push_back({{"name", mesh.name}, {"primitives", primitives}});
  }
  JsonValue nodes = JsonValue::array(), materials = JsonValue::array();
  // Nodes, meshes and materials keep the model's order, so the indices stored in roots, children
  // and primitives stay valid in the file.
  for (const ModelNode& node : model.nodes) nodes.push_back(Node(node));
  for (const ModelMaterial& material : model.materials) materials.push_back(Material(material));
  JsonValue gltf = {{"asset", {{"version", "2.0"}, {"generator", "tiko-content"}}},
                    {"scene", 0},
                    {"scenes", {{{"nodes", model.roots}}}},
                    {"nodes", nodes},
                    {"meshes", meshes},
                    {"materials", materials},
                    {"buffers", {{{"byteLength", buffer.Bytes().size()}}}},
                    {"bufferViews", buffer.Views()},
                    {"accessors", buffer.Accessors()}};
  return Container(JsonDump(gltf), buffer.Bytes());
}

}  // namespace tiko::content

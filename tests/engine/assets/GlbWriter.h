/*
 * Builds a GLB in memory from plain vertex and index arrays. The array data goes first into one
 * binary blob, where each piece gets a buffer view and an accessor that refers to the view by
 * index. The JSON is assembled after that, since it needs those indices and the blob's final size,
 * and the header and both chunks come last, when their lengths are known.
 */
#pragma once
// Writes small glTF 2.0 binary files for tests: one mesh of one primitive on one named node.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::testing {

// The arrays are written as given, so the caller keeps positions, normals and uvs at the same
// number of vertices. Empty normals or uvs leave their attribute out.
struct GlbMesh {
  std::string nodeName;
  std::string meshName;
  std::string materialName;
  std::vector<float> baseColor{1, 1, 1, 1};
  std::vector<float> positions;  // x, y, z in glTF's right-handed axes
  std::vector<float> normals;
  std::vector<float> uvs;              // u, v with v = 0 at the image's top
  std::vector<std::uint16_t> indices;  // counter-clockwise front faces
  std::vector<float> translation{0, 0, 0};
  std::vector<float> rotation{0, 0, 0, 1};
};

inline std::vector<std::uint8_t> WriteGlb(const GlbMesh& mesh) {
  std::vector<std::uint8_t> bin;
  // Returns where the data starts and then pads the blob, so the next piece begins on a multiple
  // of 4. Three indices take 6 bytes and the blob grows by 8, while the view still records a
  // length of 6.
  auto append = [&bin](const void* data, std::size_t size) {
    std::size_t offset = bin.size();
    bin.resize(offset + size);
    std::memcpy(bin.data() + offset, data, size);
    while (bin.size() % 4) bin.push_back(0);
    return offset;
  };
  nlohmann::json views = nlohmann::json::array(), accessors = nlohmann::json::array();
  auto addView = [&](const void* data, std::size_t size, int target) {
    std::size_t offset = append(data, size);
    views.push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}, {"target", target}});
    return static_cast<int>(views.size()) - 1;
  };
  auto addFloats = [&](const std::vector<float>& values, int components, const char* type) {
    int view = addView(values.data(), values.size() * 4, 34962);
    nlohmann::json accessor = {{"bufferView", view},
                               {"componentType", 5126},
                               {"count", values.size() / static_cast<std::size_t>(components)},
                               {"type", type}};
    // glTF requires bounds on the position accessor. Normals pass through here too and get them as
    // well, which the format allows.
    if (components == 3) {
      std::vector<float> lo(3, 1e30f), hi(3, -1e30f);
      for (std::size_t i = 0; i < values.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], values[i]);
        hi[i % 3] = std::max(hi[i % 3], values[i]);
      }
      accessor["min"] = lo;
      accessor["max"] = hi;
    }
    accessors.push_back(accessor);
    return static_cast<int>(accessors.size()) - 1;
  };
  nlohmann::json attributes;
  attributes["POSITION"] = addFloats(mesh.positions, 3, "VEC3");
  if (!mesh.normals.empty()) attributes["NORMAL"] = addFloats(mesh.normals, 3, "VEC3");
  if (!mesh.uvs.empty()) attributes["TEXCOORD_0"] = addFloats(mesh.uvs, 2, "VEC2");
  int indexView = addView(mesh.indices.data(), mesh.indices.size() * 2, 34963);
  accessors.push_back(
      {{"bufferView", indexView}, {"componentType", 5123}, {"count", mesh.indices.size()}, {"type", "SCALAR"}});
  int indexAccessor = static_cast<int>(accessors.size()) - 1;

  nlohmann::json gltf = {
      {"asset", {{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", {{{"nodes", {0}}}}},
      {"nodes",
       {{{"name", mesh.nodeName}, {"mesh", 0}, {"translation", mesh.translation}, {"rotation", mesh.rotation}}}},
      {"meshes",
       {{{"name", mesh.meshName},
         {"primitives", {{{"attributes", attributes}, {"indices", indexAccessor}, {"material", 0}}}}}}},
      {"materials", {{{"name", mesh.materialName}, {"pbrMetallicRoughness", {{"baseColorFactor", mesh.baseColor}}}}}},
      {"buffers", {{{"byteLength", bin.size()}}}},
      {"bufferViews", views},
      {"accessors", accessors},
  };
  // Spaces keep the padded text valid JSON. The chunk length written below includes them.
  std::string json = gltf.dump();
  while (json.size() % 4) json.push_back(' ');
  std::vector<std::uint8_t> out;
  // Shifting writes the low byte first whatever the host's byte order: 2 becomes 2, 0, 0, 0.
  auto u32 = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  u32(0x46546C67);  // "glTF"
  u32(2);
  // The file header takes 12 bytes and each chunk header 8, so 600 bytes of JSON and 44 of binary
  // data give 672.
  u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size()));
  u32(static_cast<std::uint32_t>(json.size()));
  u32(0x4E4F534A);  // "JSON"
  out.insert(out.end(), json.begin(), json.end());
  u32(static_cast<std::uint32_t>(bin.size()));
  u32(0x004E4942);  // "BIN\0"
  out.insert(out.end(), bin.begin(), bin.end());
  return out;
}

}  // namespace engine::testing

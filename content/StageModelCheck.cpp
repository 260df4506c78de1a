// The read-back check of the stage models, with tinygltf rather than the writer's own idea of the
// format: a file only passes when a real glTF reader finds the names and the extent it should.

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/Errors.h"
#include "content/StageModels.h"

namespace tiko::content {
namespace {

// Bounds are written at float precision; a mismatch beyond a millimetre is a real one.
constexpr float kTolerance = 0.001f;

// An axis-aligned extent that starts inverted, low at the largest float and high at the lowest, so
// the first point added sets both ends. A model without any positions keeps the inverted box,
// which then fails the bounds comparison.
struct Box {
  Vec3 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  Vec3 high{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
            std::numeric_limits<float>::lowest()};
  void Add(Vec3 p) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
};

// A node's placement in the file's axes: p → translation + rotation × (scale × p).
struct Placement {
  Vec3 translation;
  // Stored x, y, z, w, the order glTF uses; the default is the identity turn.
  double rotation[4] = {0, 0, 0, 1};
  Vec3 scale{1, 1, 1};
};

// Turns v by a unit quaternion without building a matrix: t is twice axis × v, and the result is v
// + w·t + axis × t. For q = (0, 0.7071, 0, 0.7071) and v = (1, 0, 0), t is (0, 0, −1.414) and the
// result (0, 0, −1), a quarter turn about y.
Vec3 Rotate(const double q[4], Vec3 v) {
  const Vec3 axis{static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2])};
  const auto w = static_cast<float>(q[3]);
  const Vec3 t = Cross(axis, v) * 2;
  return v + t * w + Cross(axis, t);
}

Vec3 Apply(const Placement& placement, Vec3 p) {
  return placement.translation +
         Rotate(placement.rotation, {p.x * placement.scale.x, p.y * placement.scale.y, p.z * placement.scale.z});
}

Placement PlacementOf(const tinygltf::Node& node) {
  Placement placement;
  // tinygltf leaves a vector empty when the file omits the property, so the size tests keep the
  // identity defaults for whatever is absent.
  if (node.translation.size() == 3)
    placement.translation = {static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
                             static_cast<float>(node.translation[2])};
  if (node.rotation.size() == 4) std::copy(node.rotation.begin(), node.rotation.end(), placement.rotation);
  if (node.scale.size() == 3)
    placement.scale = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]),
                       static_cast<float>(node.scale[2])};
  return placement;
}

// Adds every position of the mesh, placed by the node chain, in stage axes (z mirrored back).
void AddMesh(const tinygltf::Model& gltf, const tinygltf::Mesh& mesh, const std::vector<Placement>& chain, Box& box) {
  for (const auto& primitive : mesh.primitives) {
    const auto found = primitive.attributes.find("POSITION");
    if (found == primitive.attributes.end()) continue;
    // A missing index is −1, which the cast turns into a huge number, so at() throws here and
    // CheckStageModel reports the file as malformed.
    const auto& accessor = gltf.accessors.at(static_cast<std::size_t>(found->second));
    const auto& view = gltf.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
    const auto& buffer = gltf.buffers.at(static_cast<std::size_t>(view.buffer));
    // A stride of 0 means tightly packed in glTF: three 4-byte floats, 12 bytes.
    const std::size_t stride = view.byteStride ? view.byteStride : 12;
    for (std::size_t i = 0; i < accessor.count; ++i) {
      float xyz[3];
      std::memcpy(xyz, buffer.data.data() + view.byteOffset + accessor.byteOffset + i * stride, sizeof xyz);
      Vec3 p{xyz[0], xyz[1], xyz[2]};
      // The chain runs from root to node, so it is applied backwards: the node's own placement
      // first, the root's last.
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = Apply(*it, p);
      box.Add({p.x, p.y, -p.z});
    }
  }
}

// Walks the tree depth first. The chain holds the placements from the root down to this node, and
// the pop at the end lets the next sibling see its ancestors alone.
void AddNode(const tinygltf::Model& gltf, int index, std::vector<Placement>& chain, Box& box, int depth) {
  // A node listed among its own descendants would recurse without end; the limit turns that into
  // an error.
  if (depth > 16) throw InvalidData("node tree too deep");
  const auto& node = gltf.nodes.at(static_cast<std::size_t>(index));
  chain.push_back(PlacementOf(node));
  if (node.mesh >= 0) AddMesh(gltf, gltf.meshes.at(static_cast<std::size_t>(node.mesh)), chain, box);
  for (int child : node.children) AddNode(gltf, child, chain, box, depth + 1);
  chain.pop_back();
}

bool Near(Vec3 a, Vec3 b) {
  return std::abs(a.x - b.x) <= kTolerance && std::abs(a.y - b.y) <= kTolerance && std::abs(a.z - b.z) <= kTolerance;
}

std::string Text(Vec3 v) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.4f, %.4f, %.4f)", v.x, v.y, v.z);
  return text;
}

// Stands in for the image decoder: returning false makes loading fail as soon as tinygltf asks for
// an image to be decoded.
bool NoImages(tinygltf::Image*, const int, std::string* error, std::string*, int, int, const unsigned char*, int,
              void*) {
  if (error) *error = "the stage models carry no images";
  return false;
}

}  // namespace

// Load failures and malformed trees return at once with a single problem, while wrong names and
// wrong bounds are collected so that both can be reported together.
Problems CheckStageModel(const ModelExpectation& expected, const std::vector<std::uint8_t>& glb) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(NoImages, nullptr);
  tinygltf::Model gltf;
  std::string error, warning;
  if (!loader.LoadBinaryFromMemory(&gltf, &error, &warning, glb.data(), static_cast<unsigned int>(glb.size())))
    return {expected.path + " does not read back as glTF: " + error};
  Problems problems;
  std::vector<std::string> names;
  for (const auto& node : gltf.nodes) names.push_back(node.name);
  // The comparison covers order as well as spelling, so reordering the parts of a model needs the
  // same change in its expectation.
  if (names != expected.nodes) problems.push_back(expected.path + " has other nodes than expected");
  Box box;
  std::vector<Placement> chain;
  try {
    for (const auto& scene : gltf.scenes)
      for (int root : scene.nodes) AddNode(gltf, root, chain, box, 0);
  } catch (const std::exception& e) {
    return {expected.path + " is malformed: " + e.what()};
  }
  if (!Near(box.low, expected.low) || !Near(box.high, expected.high))
    problems.push_back(expected.path + " spans " + Text(box.low) + " to " + Text(box.high) + ", expected " +
                       Text(expected.low) + " to " + Text(expected.high));
  return problems;
}

}  // namespace tiko::content

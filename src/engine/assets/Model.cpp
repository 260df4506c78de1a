/*
 * Turns a binary glTF into textures, materials, meshes and a node list, and builds object trees
 * from them on demand. FromGlb works in order of dependence: images, then the materials that point
 * at them, then meshes with their material slots, then nodes and roots. The whole import mirrors
 * the x axis, so positions, normals, tangents, triangle order and node poses have to change
 * together. Lists keep the file's order, because glTF links its parts by index. Instantiate walks
 * the stored nodes and hands the model's own meshes and materials to every tree it builds.
 */
#include "engine/assets/Model.h"

#include <tiny_gltf.h>

#include <cmath>
#include <cstring>

#include "base/Errors.h"
#include "engine/assets/ImageCodec.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/Object.h"

namespace engine {
namespace {

// Images are decoded by our own codec, so PNG and JPEG behave as everywhere else.
bool LoadImage(tinygltf::Image* image, const int, std::string* error, std::string*, int, int,
               const unsigned char* bytes, int size, void*) {
  // Exceptions are turned into an error text and a false result here, so none travels through the
  // loader; ReadGlb puts the text in its own exception.
  try {
    DecodedImage decoded = ImageCodec::Decode({bytes, static_cast<std::size_t>(size)});
    image->width = decoded.width;
    image->height = decoded.height;
    // 4 for a PNG and 3 for a JPEG; MakeTexture picks the texture format from it.
    image->component = decoded.channels;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(decoded.pixels);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

// Reads the elements of one accessor as floats or indices. The constructor checks the whole range
// once, so the read methods check nothing and the caller must stay below Count() and Components().
// It keeps pointers into the model, which must outlive the reader and not change meanwhile.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& model, int index) {
    if (index < 0 || index >= static_cast<int>(model.accessors.size()))
      throw tiko::InvalidData("glTF: missing accessor.");
    accessor_ = &model.accessors[static_cast<std::size_t>(index)];
    // An accessor without a buffer view is refused here, although glTF allows one.
    if (accessor_->bufferView < 0 || accessor_->bufferView >= static_cast<int>(model.bufferViews.size()))
      throw tiko::InvalidData("glTF: accessor without data.");
    const auto& view = model.bufferViews[static_cast<std::size_t>(accessor_->bufferView)];
    if (view.buffer < 0 || view.buffer >= static_cast<int>(model.buffers.size()))
      throw tiko::InvalidData("glTF: buffer view without a buffer.");
    const auto& buffer = model.buffers[static_cast<std::size_t>(view.buffer)];
    components_ = tinygltf::GetNumComponentsInType(static_cast<std::uint32_t>(accessor_->type));
    componentSize_ = tinygltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(accessor_->componentType));
    if (components_ <= 0 || componentSize_ <= 0) throw tiko::InvalidData("glTF: unknown accessor type.");
    // A byteStride of 0 means packed elements: three floats are then 12 bytes apart. Interleaved
    // vertices give a larger stride, which steps over the other attributes.
    stride_ = view.byteStride ? view.byteStride : static_cast<std::size_t>(components_ * componentSize_);
    std::size_t start = view.byteOffset + accessor_->byteOffset;
    // The last element needs only its own bytes, not a full stride: 3 elements of 12 bytes at
    // stride 32 need 2 * 32 + 12 = 76. A count of 0 is handled apart, because count - 1 would wrap
    // around.
    std::size_t needed = accessor_->count == 0 ? 0
                                               : stride_ * (accessor_->count - 1) +
                                                     static_cast<std::size_t>(components_ * componentSize_);
    // Checked against both the buffer and the view, as an accessor could leave its view and still
    // be inside the buffer.
    if (start + needed > buffer.data.size() || accessor_->byteOffset + needed > view.byteLength)
      throw tiko::InvalidData("glTF: accessor runs past its buffer.");
    data_ = buffer.data.data() + start;
  }

  std::size_t Count() const { return accessor_->count; }
  int Components() const { return components_; }

  // Normalized integers are scaled to 0..1, so a byte of 255 gives 1.0; others keep their number,
  // so 255 gives 255.0. Signed integer types end in the exception.
  float Float(std::size_t index, int component) const {
    const unsigned char* p = data_ + index * stride_ + static_cast<std::size_t>(component * componentSize_);
    bool normalized = accessor_->normalized;
    switch (accessor_->componentType) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float v;
        // Copied rather than read through a float pointer, since the data may not be aligned for a
        // float.
        std::memcpy(&v, p, 4);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return normalized ? *p / 255.0f : static_cast<float>(*p);
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0f : static_cast<float>(v);
      }
      default:
        throw tiko::InvalidData("glTF: unsupported vertex component type.");
    }
  }

  // Widens the three unsigned index types to 32 bits and refuses the rest.
  std::uint32_t Index(std::size_t index) const {
    const unsigned char* p = data_ + index * stride_;
    switch (accessor_->componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return *p;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
      default:
        throw tiko::InvalidData("glTF: unsupported index type.");
    }
  }

 private:
  const tinygltf::Accessor* accessor_;
  const unsigned char* data_;
  std::size_t stride_;
  int components_;
  int componentSize_;
};

// Gives the accessor index for the attribute, or -1 if the primitive does not carry it.
int Attribute(const tinygltf::Primitive& primitive, const char* name) {
  auto it = primitive.attributes.find(name);
  return it == primitive.attributes.end() ? -1 : it->second;
}

// Returns null for an image without usable pixels. FromGlb stores the null too, so that later
// images keep their index.
std::shared_ptr<Texture2D> MakeTexture(const tinygltf::Image& image) {
  if (image.width <= 0 || image.height <= 0 || image.image.empty()) return nullptr;
  auto format = image.component == 3 ? TextureFormat::RGB8 : TextureFormat::RGBA8;
  auto texture = std::make_shared<Texture2D>(image.width, image.height, format, true);
  std::size_t row = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(texture->BytesPerPixel());
  // Makes sure the row copies below stay inside the image's data.
  if (image.image.size() < row * static_cast<std::size_t>(image.height)) return nullptr;
  std::vector<std::uint8_t> flipped(row * static_cast<std::size_t>(image.height));
  // Decoded images have the top row first, while the texture is filled bottom row first: with a
  // height of 4, row 0 comes from source row 3. FlippedUv turns v over to match.
  for (int y = 0; y < image.height; ++y)
    std::memcpy(flipped.data() + row * static_cast<std::size_t>(y),
                image.image.data() + row * static_cast<std::size_t>(image.height - 1 - y), row);
  texture->SetPixelData(flipped);
  texture->SetName(image.name);
  return texture;
}

std::shared_ptr<Shader> DefaultShader() {
  auto shader = Shader::Find("Engine/Default");
  if (!shader) throw tiko::InvalidData("The shader \"Engine/Default\" is missing.");
  return shader;
}

tinygltf::Model ReadGlb(std::span<const std::uint8_t> bytes, const std::string& name) {
  tinygltf::TinyGLTF loader;
  // Has to be set before loading, because the images are decoded during the load call.
  loader.SetImageLoader(LoadImage, nullptr);
  tinygltf::Model gltf;
  std::string error, warning;
  if (!loader.LoadBinaryFromMemory(&gltf, &error, &warning, bytes.data(), static_cast<unsigned int>(bytes.size())))
    throw tiko::InvalidData("Unreadable glTF model \"" + name + "\": " + error);
  return gltf;
}

// Takes over the base colour, its texture, and the metallic and roughness factors. `textures` is
// indexed by glTF image, not by glTF texture.
std::shared_ptr<Material> MakeMaterial(const tinygltf::Material& source, const tinygltf::Model& gltf,
                                       const std::vector<std::shared_ptr<Texture2D>>& textures,
                                       const std::shared_ptr<Shader>& shader) {
  auto material = std::make_shared<Material>(shader);
  material->SetName(source.name);
  const auto& pbr = source.pbrMetallicRoughness;
  const auto& factor = pbr.baseColorFactor;
  if (factor.size() == 4)
    material->SetMainColor({static_cast<float>(factor[0]), static_cast<float>(factor[1]), static_cast<float>(factor[2]),
                            static_cast<float>(factor[3])});
  int textureIndex = pbr.baseColorTexture.index;
  if (textureIndex >= 0 && textureIndex < static_cast<int>(gltf.textures.size())) {
    // Goes from the material's texture to that texture's image. Two glTF textures that name the
    // same image therefore share one Texture2D.
    int imageIndex = gltf.textures[static_cast<std::size_t>(textureIndex)].source;
    if (imageIndex >= 0 && imageIndex < static_cast<int>(textures.size()))
      material->SetMainTexture(textures[static_cast<std::size_t>(imageIndex)]);
  }
  material->SetFloat("_Metallic", static_cast<float>(pbr.metallicFactor));
  material->SetFloat("_Roughness", static_cast<float>(pbr.roughnessFactor));
  return material;
}

// The vertex streams of one mesh, gathered primitive by primitive; a stream that only some
// primitives carry is padded with its default for the others.
struct MeshStreams {
  // The position count is the vertex count of the mesh so far. After each primitive the other
  // streams have the same length, so one index fits them all.
  std::vector<Vector3> positions, normals;
  std::vector<Vector4> tangents;
  std::vector<Vector2> uv0, uv1;
  std::vector<Color> colors;
  // Each flag turns true once a primitive really carries the attribute. While it is false the
  // stream holds nothing but padding, and MakeMesh leaves it out.
  bool hasNormals = false, hasTangents = false, hasUv0 = false, hasUv1 = false, hasColors = false;
  std::vector<std::vector<std::uint32_t>> subMeshes;
  std::vector<int> slots;  // material per sub-mesh, −1 for the default
};

// One primitive's vertices in one attribute stream, placed after the base vertices gathered so far.
template <class T, class Convert>
void AppendAttribute(const tinygltf::Model& gltf, const tinygltf::Primitive& primitive, const char* attribute,
                     std::size_t base, std::size_t count, std::vector<T>& out, bool& has, Convert convert, T fallback) {
  int index = Attribute(primitive, attribute);
  out.resize(base);
  if (index < 0) {
    // Padding keeps later primitives aligned. If a first primitive of 4 vertices has no UVs and a
    // second of 3 has them, the stream gets 4 defaults and then 3 real values, 7 in all.
    out.resize(base + count, fallback);
    return;
  }
  AccessorReader reader(gltf, index);
  // A shorter or longer attribute would shift the stream against the positions for every later
  // primitive.
  if (reader.Count() != count) throw tiko::InvalidData("glTF: attribute count differs from the positions.");
  has = true;
  for (std::size_t i = 0; i < count; ++i) out.push_back(convert(reader, i));
}

Vector2 FlippedUv(const AccessorReader& r, std::size_t i) { return Vector2{r.Float(i, 0), 1.0f - r.Float(i, 1)}; }

void AppendStreams(const tinygltf::Model& gltf, const tinygltf::Primitive& primitive, std::size_t base,
                   std::size_t count, MeshStreams& streams) {
  AppendAttribute(
      gltf, primitive, "NORMAL", base, count, streams.normals, streams.hasNormals,
      [](const AccessorReader& r, std::size_t i) {
        return Vector3{-r.Float(i, 0), r.Float(i, 1), r.Float(i, 2)};
      },
      Vector3{0, 0, 0});
  AppendAttribute(
      gltf, primitive, "TANGENT", base, count, streams.tangents, streams.hasTangents,
      [](const AccessorReader& r, std::size_t i) {
        // The w component holds the sign of the bitangent, which is derived from a cross product.
        // Mirroring one axis reverses that product, so w is negated along with x.
        return Vector4{-r.Float(i, 0), r.Float(i, 1), r.Float(i, 2), -r.Float(i, 3)};
      },
      Vector4{1, 0, 0, 1});
  AppendAttribute(gltf, primitive, "TEXCOORD_0", base, count, streams.uv0, streams.hasUv0, FlippedUv, Vector2{0, 0});
  AppendAttribute(gltf, primitive, "TEXCOORD_1", base, count, streams.uv1, streams.hasUv1, FlippedUv, Vector2{0, 0});
  AppendAttribute(
      gltf, primitive, "COLOR_0", base, count, streams.colors, streams.hasColors,
      [](const AccessorReader& r, std::size_t i) {
        // Colours may have three components; reading a fourth then would run into the next
        // element, so alpha is set to 1.
        return Color{r.Float(i, 0), r.Float(i, 1), r.Float(i, 2), r.Components() == 4 ? r.Float(i, 3) : 1.0f};
      },
      Color::White());
}

// The primitive's triangles as indices into the whole mesh, wound for the mirrored x.
std::vector<std::uint32_t> Triangles(const tinygltf::Model& gltf, const tinygltf::Primitive& primitive,
                                     std::uint32_t base, std::size_t count) {
  std::vector<std::uint32_t> indices;
  if (primitive.indices >= 0) {
    AccessorReader reader(gltf, primitive.indices);
    // Indices in the file count from the primitive's own first vertex. The primitives share one
    // vertex list, so with a base of 4 index 0 becomes 4.
    for (std::size_t i = 0; i < reader.Count(); ++i) indices.push_back(base + reader.Index(i));
  } else {
    // Without an index list, each three vertices in a row form a triangle.
    for (std::size_t i = 0; i < count; ++i) indices.push_back(base + static_cast<std::uint32_t>(i));
  }
  if (indices.size() % 3 != 0) throw tiko::InvalidData("glTF: a triangle list has a partial triangle.");
  // Mirroring x reverses the direction in which a triangle is wound, so (0, 1, 2) becomes (0, 2,
  // 1) to keep its front side. The test above guarantees that i + 2 exists.
  for (std::size_t i = 0; i < indices.size(); i += 3) std::swap(indices[i + 1], indices[i + 2]);
  for (std::uint32_t index : indices)
    if (index >= base + count) throw tiko::InvalidData("glTF: a triangle index names no vertex.");
  return indices;
}

// Adds one primitive as a sub-mesh; primitives that are not triangle lists or have no positions are
// left out.
void AppendPrimitive(const tinygltf::Model& gltf, const tinygltf::Primitive& primitive, int materialCount,
                     MeshStreams& streams) {
  // A mode of -1 is one left unset, which glTF defines as triangles.
  if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) return;
  int positionAccessor = Attribute(primitive, "POSITION");
  if (positionAccessor < 0) return;
  AccessorReader position(gltf, positionAccessor);
  // Taken before this primitive's positions are added, since it is the index of its first vertex.
  auto base = static_cast<std::uint32_t>(streams.positions.size());
  std::size_t count = position.Count();
  for (std::size_t i = 0; i < count; ++i)
    streams.positions.push_back({-position.Float(i, 0), position.Float(i, 1), position.Float(i, 2)});
  AppendStreams(gltf, primitive, base, count, streams);
  streams.subMeshes.push_back(Triangles(gltf, primitive, base, count));
  // Added together with the sub-mesh, and a skipped primitive adds neither, so slot i belongs to
  // sub-mesh i. A material index out of range becomes -1, the default material.
  streams.slots.push_back(primitive.material >= 0 && primitive.material < materialCount ? primitive.material : -1);
}

// Moves the gathered vertex streams into a new mesh; the material slots stay in streams.
std::shared_ptr<Mesh> MakeMesh(const std::string& name, MeshStreams& streams) {
  auto mesh = std::make_shared<Mesh>(name);
  mesh->SetVertices(std::move(streams.positions));
  if (streams.hasNormals) mesh->SetNormals(std::move(streams.normals));
  if (streams.hasTangents) mesh->SetTangents(std::move(streams.tangents));
  if (streams.hasUv0) mesh->SetUVs(0, streams.uv0);
  if (streams.hasUv1) mesh->SetUVs(1, streams.uv1);
  if (streams.hasColors) mesh->SetColors(streams.colors);
  // A mesh whose primitives were all left out still gets one sub-mesh.
  mesh->SetSubMeshCount(std::max<int>(1, static_cast<int>(streams.subMeshes.size())));
  for (std::size_t i = 0; i < streams.subMeshes.size(); ++i)
    mesh->SetTriangles(streams.subMeshes[i], static_cast<int>(i), false);
  mesh->RecalculateBounds();
  // Normals are computed only if no primitive brought any; a single one that did turns this off
  // for the whole mesh. The triangles are already set at this point.
  if (!streams.hasNormals && mesh->VertexCount() > 0) mesh->RecalculateNormals();
  return mesh;
}

struct Pose {
  Vector3 position;
  Quaternion rotation;
  // Starts at one, so that a node which gives no scale keeps its size.
  Vector3 scale = Vector3::One();
};

// The node's placement from its matrix or its translation, rotation and scale, in glTF's axes.
Pose GltfPose(const tinygltf::Node& source) {
  Pose pose;
  // A full matrix takes precedence, and the separate fields are then not read.
  if (source.matrix.size() == 16) {
    auto m = [&](int row, int column) {
      // glTF stores matrices column by column, so the translation in column 3 is found at elements
      // 12, 13 and 14.
      return static_cast<float>(source.matrix[static_cast<std::size_t>(column * 4 + row)]);
    };
    pose.position = {m(0, 3), m(1, 3), m(2, 3)};
    Vector3 c0{m(0, 0), m(1, 0), m(2, 0)}, c1{m(0, 1), m(1, 1), m(2, 1)}, c2{m(0, 2), m(1, 2), m(2, 2)};
    Vector3& s = pose.scale;
    // The first three columns are the rotated axes times their scale, so their lengths are the
    // scale: a node stretched to 2 along y has a c1 of length 2.
    s = {c0.Magnitude(), c1.Magnitude(), c2.Magnitude()};
    // Dividing by the length leaves the pure z and y directions, from which the rotation is built.
    // An axis of length 0 is divided by 1 instead, which avoids a division by zero.
    pose.rotation = Quaternion::LookRotation(c2 / (s.z != 0 ? s.z : 1), c1 / (s.y != 0 ? s.y : 1));
    return pose;
  }
  if (source.translation.size() == 3)
    pose.position = {static_cast<float>(source.translation[0]), static_cast<float>(source.translation[1]),
                     static_cast<float>(source.translation[2])};
  if (source.rotation.size() == 4)
    pose.rotation = {static_cast<float>(source.rotation[0]), static_cast<float>(source.rotation[1]),
                     static_cast<float>(source.rotation[2]), static_cast<float>(source.rotation[3])};
  if (source.scale.size() == 3)
    pose.scale = {static_cast<float>(source.scale[0]), static_cast<float>(source.scale[1]),
                  static_cast<float>(source.scale[2])};
  return pose;
}

// The same placement with x mirrored: positions negate x, rotations keep x and negate y and z.
Pose MirroredPose(const tinygltf::Node& source) {
  Pose pose = GltfPose(source);
  const Vector3 t = pose.position;
  const Quaternion r = pose.rotation;
  pose.position = {-t.x, t.y, t.z};
  // A quarter turn about y, (0, 0.707, 0, 0.707), becomes (0, -0.707, 0, 0.707) and turns the
  // other way, while a turn about x stays as it is. The scale needs no change, as a mirror does
  // not alter sizes along the axes.
  pose.rotation = Quaternion{r.x, -r.y, -r.z, r.w}.Normalized();
  return pose;
}

// Drops child indices that name no node, so Build can use the rest without a check.
std::vector<int> ChildrenOf(const tinygltf::Node& source, std::size_t nodeCount) {
  std::vector<int> children;
  for (int child : source.children)
    if (child >= 0 && child < static_cast<int>(nodeCount)) children.push_back(child);
  return children;
}

// The default scene's root nodes; without a scene, every node that is nobody's child.
std::vector<int> RootNodes(const tinygltf::Model& gltf) {
  std::vector<int> roots;
  // A file that names no default scene uses its first one.
  int sceneIndex = gltf.defaultScene >= 0 ? gltf.defaultScene : 0;
  if (sceneIndex < static_cast<int>(gltf.scenes.size())) {
    for (int root : gltf.scenes[static_cast<std::size_t>(sceneIndex)].nodes)
      if (root >= 0 && root < static_cast<int>(gltf.nodes.size())) roots.push_back(root);
    return roots;
  }
  // Marks each node that appears as a child, and the unmarked ones are the roots. If the nodes
  // form nothing but a cycle there is no root, and the list is empty.
  std::vector<bool> isChild(gltf.nodes.size());
  for (const auto& node : gltf.nodes)
    for (int child : ChildrenOf(node, gltf.nodes.size())) isChild[static_cast<std::size_t>(child)] = true;
  for (std::size_t i = 0; i < isChild.size(); ++i)
    if (!isChild[i]) roots.push_back(static_cast<int>(i));
  return roots;
}

}  // namespace

std::shared_ptr<Model> Model::FromGlb(std::span<const std::uint8_t> bytes, std::string name) {
  // Parsed before the name is moved away below, since the error message needs it.
  const tinygltf::Model gltf = ReadGlb(bytes, name);
  auto model = std::make_shared<Model>();
  model->name_ = std::move(name);
  for (const auto& image : gltf.images) model->textures_.push_back(MakeTexture(image));

  auto shader = DefaultShader();
  for (const auto& source : gltf.materials)
    model->materials_.push_back(MakeMaterial(source, gltf, model->textures_, shader));
  model->defaultMaterial_ = std::make_shared<Material>(shader);
  model->defaultMaterial_->SetName("Default");

  for (const auto& source : gltf.meshes) {
    MeshStreams streams;
    // The materials must be complete by now, because their number decides which slots are valid.
    for (const auto& primitive : source.primitives)
      AppendPrimitive(gltf, primitive, static_cast<int>(model->materials_.size()), streams);
    model->meshes_.push_back(MakeMesh(source.name, streams));
    // MakeMesh has emptied some of the vertex streams but left the slots alone. They are stored at
    // the same index as the mesh, where Build looks them up.
    model->meshMaterials_.push_back(std::move(streams.slots));
  }

  const int meshCount = static_cast<int>(model->meshes_.size());
  for (std::size_t i = 0; i < gltf.nodes.size(); ++i) {
    const auto& source = gltf.nodes[i];
    const Pose pose = MirroredPose(source);
    // Added in file order, since child and root indices refer to positions in this list. An
    // unnamed node at index 3 is called "Node 3", and a mesh index out of range becomes -1, a node
    // that draws nothing.
    model->nodes_.push_back({source.name.empty() ? "Node " + std::to_string(i) : source.name, pose.position,
                             pose.rotation, pose.scale, source.mesh >= 0 && source.mesh < meshCount ? source.mesh : -1,
                             ChildrenOf(source, gltf.nodes.size())});
  }
  model->roots_ = RootNodes(gltf);
  return model;
}

// Puts the roots under a new object named after the model, so the caller gets one object however
// many roots the file has.
Object* Model::Instantiate(Object* parent) const {
  Object* root = Object::Create(name_, parent);
  for (int node : roots_) Build(node, root);
  return root;
}

Object* Model::Build(int index, Object* parent) const {
  // A malformed file may make a node its own ancestor; stop at a depth no real model reaches.
  int depth = 0;
  // Counts the parent and everything above it, including objects the caller already had above the
  // model.
  for (Object* o = parent; o; o = o->Parent()) ++depth;
  if (depth > 64) throw tiko::InvalidData("glTF: the node tree of \"" + name_ + "\" is too deep.");
  const Node& node = nodes_[static_cast<std::size_t>(index)];
  Object* object = Object::Create(node.name, parent);
  object->SetLocalPosition(node.position);
  object->SetLocalRotation(node.rotation);
  object->SetLocalScale(node.scale);
  if (node.mesh >= 0) {
    object->AddComponent<MeshFilter>()->SetMesh(meshes_[static_cast<std::size_t>(node.mesh)]);
    auto* renderer = object->AddComponent<MeshRenderer>();
    // One material for each sub-mesh, in the same order, with the default where the slot is -1.
    std::vector<std::shared_ptr<Material>> slots;
    for (int slot : meshMaterials_[static_cast<std::size_t>(node.mesh)])
      slots.push_back(slot >= 0 ? materials_[static_cast<std::size_t>(slot)] : defaultMaterial_);
    renderer->SetSharedMaterials(std::move(slots));
  }
  // The new object is the parent for the next level, so the local poses add up down the tree.
  for (int child : node.children) Build(child, object);
  return object;
}

}  // namespace engine

/*
 * Checks textures, materials and meshes as plain data in memory: no test here starts an app or
 * draws a frame. Values go in through the setters and are read back to pin down rounding, row
 * order, defaults and the exception for each kind of bad input. Shaders are made from short source
 * strings, whose header comments and uniform lines decide what a material reports.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "engine/assets/ImageCodec.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace {

TEST(TextureTest, FormatsKeepTheirChannels) {
  Texture2D rgba(2, 2, TextureFormat::RGBA8), rgb(2, 2, TextureFormat::RGB8), alpha(2, 2, TextureFormat::A8);
  Color c{1, 0.5f, 0, 0.25f};
  // The same colour goes into all three formats. 0.5 * 255 = 127.5 rounds to 128 and 0.25 * 255 =
  // 63.75 to 64. What a format does not store reads back as 255: alpha for RGB8, the colour
  // channels for A8.
  rgba.SetPixel(1, 1, c);
  rgb.SetPixel(1, 1, c);
  alpha.SetPixel(1, 1, c);
  EXPECT_EQ(rgba.GetPixel32(1, 1), (Color32{255, 128, 0, 64}));
  EXPECT_EQ(rgb.GetPixel32(1, 1), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(alpha.GetPixel32(1, 1), (Color32{255, 255, 255, 64}));
  // Rows are packed without padding: 2 * 2 * 3 = 12 bytes and 2 * 2 * 1 = 4.
  EXPECT_EQ(rgb.PixelData().size(), 12u);
  EXPECT_EQ(alpha.PixelData().size(), 4u);
  EXPECT_THROW(Texture2D(0, 4), tiko::ArgumentOutOfRange);
  // The array must hold exactly one entry per pixel, 4 here.
  EXPECT_THROW(rgba.SetPixels32(std::vector<Color32>(3)), tiko::ArgumentError);
}

TEST(TextureTest, BilinearDownscale) {
  Texture2D source(4, 2, TextureFormat::RGB8);
  // Left half black, right half white.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) source.SetPixel(x, y, x < 2 ? Color::Black() : Color::White());
  // Each target pixel averages a block of one colour, so black and white stay pure. Reduced to a
  // single pixel, both halves mix to 127.5, which rounds to 128.
  auto half = source.Resized(2, 1);
  EXPECT_EQ(half->Format(), TextureFormat::RGB8);
  EXPECT_EQ(half->GetPixel32(0, 0), (Color32{0, 0, 0}));
  EXPECT_EQ(half->GetPixel32(1, 0), (Color32{255, 255, 255}));
  auto one = source.Resized(1, 1);
  EXPECT_EQ(one->GetPixel32(0, 0), (Color32{128, 128, 128}));
  // The middle of the texture lies between the black column 1 and the white column 2, so both
  // weigh one half.
  EXPECT_NEAR(source.GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 1e-5f);
}

TEST(TextureTest, ImagesLoadWithTheBottomRowFirst) {
  // A 1 × 2 image: top pixel red, bottom pixel green.
  std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255};
  // Image data starts with the top row while texture row 0 is the bottom one, so loading flips the
  // rows. Encoding has to flip them back, or the round trip below would turn the picture over.
  auto png = Texture2D::FromImage(ImageCodec::EncodePng(1, 2, 4, rgba));
  EXPECT_EQ(png->Format(), TextureFormat::RGBA8);
  EXPECT_EQ(png->GetPixel32(0, 0), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(png->GetPixel32(0, 1), (Color32{255, 0, 0, 255}));
  auto again = Texture2D::FromImage(png->EncodeToPng());
  EXPECT_EQ(again->GetPixels32(), png->GetPixels32());

  std::vector<std::uint8_t> rgb(8 * 8 * 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    bool top = i < rgb.size() / 2;
    rgb[i] = top ? 250 : 5;
    rgb[i + 1] = 5;
    rgb[i + 2] = top ? 5 : 250;
  }
  auto jpeg = Texture2D::FromImage(ImageCodec::EncodeJpeg(8, 8, rgb, 95));
  EXPECT_EQ(jpeg->Format(), TextureFormat::RGB8);
  // JPEG is lossy, so the checks use thresholds and rows 1 and 6, away from the edge between the
  // colours in the middle.
  EXPECT_GT(jpeg->GetPixel32(4, 1).b, 200);  // bottom rows blue
  EXPECT_GT(jpeg->GetPixel32(4, 6).r, 200);  // top rows red
  EXPECT_THROW(Texture2D::FromImage(std::vector<std::uint8_t>{1, 2, 3, 4}), tiko::InvalidData);
}

TEST(TextureTest, EngineTexturesAreBlackAndWhite) {
  EXPECT_EQ(Texture2D::White()->GetPixel32(0, 0), (Color32{255, 255, 255, 255}));
  EXPECT_EQ(Texture2D::Black()->GetPixel32(3, 3), (Color32{0, 0, 0, 255}));
}

std::shared_ptr<Shader> MakeShader(const char* name, const char* source) {
  // The last argument looks up include files and finds none, so a source passed here must not
  // contain an #include.
  return std::make_shared<Shader>(name, source, [](const std::string&) { return std::nullopt; });
}

TEST(MaterialTest, CopiesSwapsAndQueues) {
  auto lit = MakeShader("Lit", "// queue: 2000\nuniform vec4 _Color;\nuniform float _Glow;\n");
  auto glass = MakeShader("Glass", "// blend: alpha\n// queue: 3000\nuniform vec4 _Color;\n");
  Material original(lit);
  original.SetColor("_Color", {1, 0, 0, 1});
  original.SetFloat("_Glow", 2);
  // A copy has its own values: changing _Glow on it leaves the original at 2.
  Material copy(original);
  copy.SetFloat("_Glow", 5);
  EXPECT_EQ(original.GetFloat("_Glow"), 2);
  EXPECT_EQ(copy.GetFloat("_Glow"), 5);
  EXPECT_TRUE(copy.HasProperty("_Glow"));
  copy.SetShader(glass);
  EXPECT_EQ(copy.GetColor("_Color"), (Color{1, 0, 0, 1}));  // kept through the swap
  // Values stay stored even when the new shader does not declare them, so HasProperty is false
  // while GetFloat still gives 5. HasProperty asks about the shader, not about the stored values.
  EXPECT_EQ(copy.GetFloat("_Glow"), 5);
  EXPECT_FALSE(copy.HasProperty("_Glow"));
  EXPECT_EQ(copy.RenderQueue(), 3000);
  copy.SetRenderQueue(3500);
  EXPECT_EQ(copy.RenderQueue(), 3500);
  // A negative queue removes the material's own setting, and the shader's 3000 applies again.
  copy.SetRenderQueue(-1);
  EXPECT_EQ(copy.RenderQueue(), 3000);
  EXPECT_THROW(Material(nullptr), tiko::ArgumentError);
}

TEST(MaterialTest, GlobalProperties) {
  Shader::SetGlobalFloat("_TestKick", 0.75f);
  Shader::SetGlobalVector("_TestWave", {1, 2, 3, 4});
  EXPECT_EQ(Shader::GetGlobalFloat("_TestKick"), 0.75f);
  EXPECT_EQ(Shader::GetGlobalVector("_TestWave"), (Vector4{1, 2, 3, 4}));
}

TEST(MeshTest, StreamsSubMeshesAndBounds) {
  Mesh mesh("strip");
  mesh.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 2}});
  mesh.SetUVs(0, std::vector<Vector2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}});
  mesh.SetUVs(1, std::vector<Vector4>{{1, 2, 3, 4}, {}, {}, {}});
  mesh.SetColors32(std::vector<Color32>(4, Color32{1, 2, 3, 4}));
  // The count has to be set before triangles go into sub-mesh 1. Valid indices are then 0 and 1,
  // which is why 2 is refused below.
  mesh.SetSubMeshCount(2);
  mesh.SetTriangles(std::vector<int>{0, 1, 2}, 0);
  mesh.SetTriangles(std::vector<int>{0, 2, 3}, 1);
  EXPECT_EQ(mesh.GetTriangles(1), (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(mesh.UvComponents(0), 2);
  EXPECT_EQ(mesh.UvComponents(1), 4);
  EXPECT_EQ(mesh.GetUVs4(1)[0], (Vector4{1, 2, 3, 4}));
  EXPECT_EQ(mesh.GetBounds().Min(), (Vector3{0, 0, 0}));
  // The bounds follow the vertices until they are set by hand; the z of 2 comes from the last
  // vertex alone.
  EXPECT_EQ(mesh.GetBounds().Max(), (Vector3{1, 1, 2}));
  mesh.SetBounds(Bounds({0, 0, 0}, {10, 10, 10}));
  EXPECT_EQ(mesh.GetBounds().extents, (Vector3{5, 5, 5}));
  // Index 9 has no vertex among the four, and two indices do not make a triangle. Both calls are
  // refused.
  EXPECT_THROW(mesh.SetTriangles(std::vector<int>{0, 1, 9}, 0), tiko::ArgumentError);
  EXPECT_THROW(mesh.SetTriangles(std::vector<int>{0, 1}, 0), tiko::ArgumentError);
  EXPECT_THROW(mesh.SetTriangles(std::vector<int>{0, 1, 2}, 2), tiko::ArgumentOutOfRange);
  mesh.RecalculateNormals();
  // Clockwise seen from −z: the first triangle faces −z.
  EXPECT_NEAR(mesh.Normals()[1].z, -1.0f, 1e-5f);
}

TEST(MeshTest, CubeIsAUnitCubeWithOutwardNormals) {
  auto cube = Mesh::Cube();
  // Six faces with four vertices each: corners are not shared between faces, because each face
  // needs its own normal. Two triangles per face make 36 indices.
  EXPECT_EQ(cube->VertexCount(), 24);
  EXPECT_EQ(cube->GetTriangles().size(), 36u);
  EXPECT_EQ(cube->GetBounds().Size(), (Vector3{1, 1, 1}));
  const auto& v = cube->Vertices();
  const auto& t = cube->GetTriangles();
  for (std::size_t i = 0; i < t.size(); i += 3) {
    Vector3 winding = Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    EXPECT_GT(Vector3::Dot(winding, cube->Normals()[t[i]]), 0.0f);
    // The cube is centred on the origin, so a corner and an outward normal point the same way:
    // (0.5, 0.5, 0.5) and (1, 0, 0) give 0.5. The check before it ties the winding to the same
    // normal.
    EXPECT_GT(Vector3::Dot(v[t[i]], cube->Normals()[t[i]]), 0.0f);
  }
}

}  // namespace
}  // namespace engine

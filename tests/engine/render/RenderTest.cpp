/*
 * Checks the renderer by drawing small scenes in a headless app and comparing the pixels read back
 * with colours worked out by hand. The fixture builds a throwaway asset folder, starts an app on
 * it and offers helpers that place a quad and find the pixel under a world point; a derived
 * fixture adds a standard camera and a run-and-read step. A test places objects, runs a frame,
 * then samples points well inside each shape, because edges may be blended. Upload sizes and draw
 * statistics belong to the frame just run, so they are read straight after it. Simulated context
 * losses and global shader values touch state beyond a single object.
 */
#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/app/App.h"
#include "engine/assets/GlbWriter.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The comment lines inside the string are data: they carry the blend, depth, cull and queue
// settings, so they must stay in the text. One source serves both stages, split by VERTEX and
// FRAGMENT. The colour comes only from _TestTint, which no material here sets, so the quad shows
// whatever the global value is.
const char* kGlobalShader = R"(// blend: off
// depth: test write
// cull: back
// queue: 2000
#include "Engine/Builtin"
uniform vec4 _TestTint;
#ifdef VERTEX
void main() { gl_Position = _MatrixMVP * vec4(a_Position, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = _TestTint; }
#endif
)";

// Writes alpha 1 on purpose: the alpha test below expects the target to stay at 0 even though the
// fragment itself is opaque. With depth off, neither draw order nor distance can hide the quad.
const char* kAdditiveShader = R"(// blend: additive
// depth: off
// cull: off
// queue: 3000
#include "Engine/Builtin"
#ifdef VERTEX
void main() { gl_Position = _MatrixMVP * vec4(a_Position, 1.0); }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(0.5, 0.25, 0.0, 1.0); }
#endif
)";

// The engine's cube turned into glTF's axes: x negated, winding reversed.
std::vector<std::uint8_t> CrateGlb() {
  // Mirroring x turns every triangle inside out, so the second and third index are swapped to turn
  // it back: {0, 1, 2} is written as {0, 2, 1}. Normals are mirrored together with positions or
  // the lighting would come from the wrong side. The narrowing to 16 bits is lossless because the
  // cube has only 24 vertices.
  auto cube = Mesh::Cube();
  testing::GlbMesh glb;
  glb.nodeName = "Crate Body";
  glb.meshName = "Crate Mesh";
  glb.materialName = "Paint";
  glb.baseColor = {1, 0.5f, 0, 1};
  for (Vector3 v : cube->Vertices()) glb.positions.insert(glb.positions.end(), {-v.x, v.y, v.z});
  for (Vector3 n : cube->Normals()) glb.normals.insert(glb.normals.end(), {-n.x, n.y, n.z});
  const auto& triangles = cube->GetTriangles(0);
  for (std::size_t i = 0; i < triangles.size(); i += 3)
    glb.indices.insert(glb.indices.end(),
                       {static_cast<std::uint16_t>(triangles[i]), static_cast<std::uint16_t>(triangles[i + 2]),
                        static_cast<std::uint16_t>(triangles[i + 1])});
  // 45° about +y in glTF's right-handed frame.
  glb.rotation = {0, 0.38268343f, 0, 0.92387953f};
  // The rotation just set is a quaternion in x, y, z, w order and so holds the half angle: sin
  // 22.5° = 0.3827 and cos 22.5° = 0.9239 for a turn of 45°.
  return testing::WriteGlb(glb);
}

// Owns one app per test. Locals of a test body, such as textures, meshes and materials, are
// destroyed before TearDown ends the app, so they are released while it still exists.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Failing here skips the test body, but TearDown still runs; it then resets an empty pointer,
    // which does nothing.
    auto built = Resources::FolderBesideProgram();
    ASSERT_TRUE(built.has_value());
    fs::create_directories(root / "assets" / "Test");
    // The target folder already exists, so the recursive copy merges the built assets into it
    // beside the Test folder. The test's own files are written afterwards and before the app
    // starts.
    fs::copy(*built, root / "assets", fs::copy_options::recursive);
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be read by the time the app looks for it.
    std::ofstream(root / "assets" / "Test" / "Global.glsl") << kGlobalShader;
    std::ofstream(root / "assets" / "Test" / "Additive.glsl") << kAdditiveShader;
    auto glb = CrateGlb();
    std::ofstream(root / "assets" / "Test" / "Crate.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
    // The window size must stay 256x256 because PixelAt has that number built in. The fixed step
    // keeps frame time independent of the machine, and the data folder lies inside the temporary
    // one so that nothing outlives the test.
    app = std::make_unique<App>(
        AppIdentity{"EngineTests", "Render", "Render test"},
        LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "256x256", "--assets-dir",
                              (root / "assets").string(), "--data-dir", (root / "data").string()}));
    app->Start();
  }
  void TearDown() override { app.reset(); }

  // Scales the unit quad, so size is the full edge length: size 4 at x = -2.5 covers -4.5 to -0.5.
  // The z scale stays 1. The returned object lets a caller change its layer or reach its renderer.
  Object* Quad(const char* name, Vector3 position, float size, std::shared_ptr<Material> material) {
    Object* o = Object::Create(name);
    o->SetPosition(position);
    o->SetLocalScale({size, size, 1});
    o->AddComponent<MeshFilter>()->SetMesh(Mesh::Quad());
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return o;
  }

  // The pixel under a world point of the 10 × 10 orthographic view.
  Color32 PixelAt(const std::vector<Color32>& pixels, float x, float y) {
    // Maps -5..5 to 0..256 on both axes, with row 0 at the bottom: x = -3.5 gives 1.5 / 10 * 256 =
    // 38.4, so column 38. Points must lie below 5 on both axes, since 5 itself gives 256, one past
    // the last column or row.
    int px = static_cast<int>((x + 5.0f) / 10.0f * 256.0f), py = static_cast<int>((y + 5.0f) / 10.0f * 256.0f);
    return pixels[static_cast<std::size_t>(py * 256 + px)];
  }

  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  // Built from temp_, so it has to be declared after it: members are initialised in the order of
  // declaration.
  fs::path root{temp_.Path()};
  std::unique_ptr<App> app;
};

// Allows 3 steps of 255 per channel for rounding in the shader and the target. Alpha is not
// compared; a test that cares about it checks it separately. The trace adds the name of the
// sampled spot to a failure message.
void ExpectColor(Color32 actual, Color32 expected, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_NEAR(actual.r, expected.r, 3);
  EXPECT_NEAR(actual.g, expected.g, 3);
  EXPECT_NEAR(actual.b, expected.b, 3);
}

// Puts four independent features into the four quarters of one picture, so a failure points to one
// of them by its place. The gaps between the quads leave the centre free for the background check.
TEST_F(RenderTest, SceneOfQuadCubeRenderTextureAndGlobal) {
  // Runs the scene with a multisampled main target. The points checked below lie away from shape
  // edges, where averaged samples would give mixed colours.
  Graphics::SetMainTargetSamples(2);
  auto unlit = Shader::Find("Engine/Unlit");
  ASSERT_TRUE(unlit);

  // Main camera: orthographic, 10 × 10 world units, looking along +z; layer 8 is not its.
  Object* eye = Object::Create("Main Camera");
  eye->SetPosition({0, 0, -10});
  auto* camera = eye->AddComponent<Camera>();
  camera->isMain = true;
  camera->orthographic = true;
  camera->orthographicSize = 5;
  camera->backgroundColor = {0, 0, 0, 1};
  camera->cullingMask = ~(1u << 8);

  // Top left: a 2 × 2 texture made in code; its first row is the bottom one.
  auto checker = std::make_shared<Texture2D>(2, 2);
  checker->SetPixels32(std::vector<Color32>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}});
  // Point filtering keeps the four texels as flat areas. The quad spans 4 units, so each texel
  // covers 2 and the sample points 1 unit from its centre fall in the middle of a texel.
  checker->SetFilter(FilterMode::Point);
  checker->SetWrap(TextureWrap::Clamp);
  auto textured = std::make_shared<Material>(unlit);
  textured->SetMainTexture(checker);
  Quad("Textured", {-2.5f, 2.5f, 0}, 4, textured);

  // Top right: a lit cube read from a glTF binary.
  auto model = Resources::LoadModel("Test/Crate");
  ASSERT_TRUE(model);
  Object* crate = model->Instantiate();
  crate->SetPosition({2.5f, 2.5f, 0});
  crate->SetLocalScale({3, 3, 3});
  // The vector points towards the light. The cube's 45° turn gives its two visible faces the
  // normals (±0.707, 0, -0.707), so the diffuse terms are 0.424 + 0.566 = 0.99 on the right and
  // 0.566 - 0.424 = 0.14 on the left.
  Shader::SetGlobalVector("_LightDirection", {0.6f, 0, -0.8f, 0});

  // Bottom left: what a second camera renders into a texture.
  auto target = std::make_shared<RenderTexture>(64, 64, 16);
  Object* rtEye = Object::Create("Texture Camera");
  rtEye->SetPosition({100, 0, -10});
  auto* rtCamera = rtEye->AddComponent<Camera>();
  rtCamera->orthographic = true;
  // The view is 2 units high, so the quad of size 1 fills the middle half of the texture. Shown on
  // a quad of 4 units it covers 2 of them, x from -3.5 to -1.5, which leaves the corner sample at
  // -4.2 on the magenta background.
  rtCamera->orthographicSize = 1;
  rtCamera->depth = -1;
  // This camera sees layer 8 alone, the very layer the main camera leaves out, so the cyan quad
  // can reach the screen only by way of the texture.
  rtCamera->cullingMask = 1u << 8;
  rtCamera->targetTexture = target;
  rtCamera->backgroundColor = {1, 0, 1, 1};
  auto cyan = std::make_shared<Material>(unlit);
  cyan->SetMainColor({0, 1, 1, 1});
  Quad("Seen by texture camera", {100, 0, 0}, 1, cyan)->SetLayer(8);
  auto shown = std::make_shared<Material>(unlit);
  shown->SetMainTexture(target);
  Quad("Render texture", {-2.5f, -2.5f, 0}, 4, shown);

  // Bottom right: a shader that reads a global property.
  auto global = std::make_shared<Material>(Shader::Find("Test/Global"));
  Shader::SetGlobalColor("_TestTint", {0.2f, 0.4f, 0.6f, 1});
  Quad("Global tint", {2.5f, -2.5f, 0}, 4, global);

  app->RunFrame();
  app->RunFrame();
  Graphics::SaveScreenshot("engine-render-scene.png");
  auto pixels = Graphics::ReadScreenPixels();
  ASSERT_EQ(pixels.size(), 256u * 256u);

  // World y grows with the row index, so the first two texels, red and green, are expected at the
  // lower sample height of 1.5 and the other two at 3.5.
  ExpectColor(PixelAt(pixels, -3.5f, 1.5f), {255, 0, 0}, "texture bottom left");
  ExpectColor(PixelAt(pixels, -1.5f, 1.5f), {0, 255, 0}, "texture bottom right");
  ExpectColor(PixelAt(pixels, -3.5f, 3.5f), {0, 0, 255}, "texture top left");
  ExpectColor(PixelAt(pixels, -1.5f, 3.5f), {255, 255, 255}, "texture top right");
  // Orange (1, 0.5, 0) lit with ambient 0.25 plus diffuse: the face turned to the light (right)
  // gets about 0.99 of it, the left face about 0.14.
  ExpectColor(PixelAt(pixels, 3.4f, 2.5f), {255, 158, 0}, "cube face towards the light");
  // Left face: 0.25 + 0.14 = 0.39, times 255 gives 100 for red and half of that for green. On the
  // right face 1.24 is clamped to 255 for red, while green gives 0.5 * 1.24 * 255 = 158.
  ExpectColor(PixelAt(pixels, 1.6f, 2.5f), {100, 50, 0}, "cube face away from the light");
  ExpectColor(PixelAt(pixels, -2.5f, -2.5f), {0, 255, 255}, "render texture centre");
  ExpectColor(PixelAt(pixels, -4.2f, -4.2f), {255, 0, 255}, "render texture corner");
  ExpectColor(PixelAt(pixels, 2.5f, -2.5f), {51, 102, 153}, "global property");
  ExpectColor(PixelAt(pixels, 0, 0), {0, 0, 0}, "background");
}

TEST_F(RenderTest, ModelHierarchyNamesAndAxisMapping) {
  auto model = Resources::LoadModel("Test/Crate");
  ASSERT_TRUE(model);
  // This local hides the fixture's path of the same name for the rest of the test.
  Object* root = model->Instantiate();
  EXPECT_EQ(root->Name(), "Crate");
  Object* body = root->FindDeep("Crate Body");
  ASSERT_NE(body, nullptr);
  auto* renderer = body->GetComponent<MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_EQ(renderer->SharedMaterials().size(), 1u);
  EXPECT_EQ(renderer->SharedMaterials()[0]->Name(), "Paint");
  auto mesh = body->GetComponent<MeshFilter>()->GetMesh();
  EXPECT_EQ(mesh->Name(), "Crate Mesh");
  // Written from the engine's own cube, read back it is the same cube.
  EXPECT_EQ(mesh->Vertices(), Mesh::Cube()->Vertices());
  // Exact equality works because negating a float twice loses nothing. The order inside each
  // triangle counts as well: the reader must swap the same two indices as the writer, since
  // swapping the first two of {0, 2, 1} would give {2, 0, 1}, the same triangle in another order.
  EXPECT_EQ(mesh->GetTriangles(0), Mesh::Cube()->GetTriangles(0));
  // +45° about y in glTF's right-handed frame is −45° here.
  EXPECT_NEAR(body->LocalEulerAngles().y, 315.0f, 1e-3f);
  // World bounds enclose the turned cube along the axes: half an edge gives 0.5 * (cos 45° + sin
  // 45°) = 0.7071 instead of 0.5.
  Bounds bounds = renderer->WorldBounds();
  EXPECT_NEAR(bounds.extents.x, 0.7071f, 1e-3f);
  // A model that does not exist gives a null pointer, not an exception, so callers have to test
  // the result.
  EXPECT_EQ(Resources::LoadModel("Test/Missing"), nullptr);
}

TEST_F(RenderTest, BlitCopiesThroughAMaterialAndRestoresTheTarget) {
  auto source = std::make_shared<Texture2D>(4, 4);
  source->SetPixels32(std::vector<Color32>(16, Color32{10, 200, 30}));
  RenderTexture destination(8, 8, 0);
  RenderTexture other(8, 8, 0);
  // Another target is bound first so that the blit has something to return to. Framebuffer 0 is
  // GL's default, so a non-zero binding afterwards shows that the blit did not fall back to it.
  Graphics::SetRenderTarget(&other);
  Graphics::Blit(*source, &destination);
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  EXPECT_NE(bound, 0);
  auto copied = destination.ReadPixels();
  // Index 20 is column 4 of row 2 in the 8 x 8 target, away from its border. Source and target
  // sizes differ on purpose, which the single colour makes harmless.
  ExpectColor(copied[20], {10, 200, 30}, "plain copy");
  auto tinted = std::make_shared<Material>(Shader::Find("Engine/Unlit"));
  tinted->SetMainColor({0.5f, 0.5f, 0.5f, 1});
  // The material's colour multiplies the source: 10, 200 and 30 times 0.5 give 5, 100 and 15.
  Graphics::Blit(*source, &destination, tinted.get());
  ExpectColor(destination.ReadPixels()[20], {5, 100, 15}, "through a material");
}

// Drawn at an eighth of its size, a mipmapped texture shows the mean of its pixels (its 1 x 1
// level), where the base level alone would show the two red columns at its centre.
TEST_F(RenderTest, AMinifiedMipmappedTextureShowsTheMeanOfItsPixels) {
  // Reducing 8 pixels to 1 selects level 3 of the chain 8, 4, 2, 1. Two of eight columns are red,
  // so the mean is 255 * 2 / 8 = 64 red and 255 * 6 / 8 = 191 blue, within the tolerance of 192.
  // Both formats run, as they differ in bytes per pixel.
  for (TextureFormat format : {TextureFormat::RGBA8, TextureFormat::RGB8}) {
    auto source = std::make_shared<Texture2D>(8, 8, format, true);
    std::vector<Color32> pixels(64, Color32{0, 0, 255});
    for (int y = 0; y < 8; ++y)
      pixels[static_cast<std::size_t>(y * 8 + 3)] = pixels[static_cast<std::size_t>(y * 8 + 4)] = {255, 0, 0};
    source->SetPixels32(pixels);
    RenderTexture destination(1, 1, 0);
    Graphics::Blit(*source, &destination);
    ExpectColor(destination.ReadPixels()[0], {64, 0, 192}, format == TextureFormat::RGB8 ? "RGB8" : "RGBA8");
  }
}

// An asset texture gives up its CPU copy once uploaded and reads it again from its file for a
// reader or a new context; a written pixel keeps the copy for good.
TEST_F(RenderTest, AnAssetTextureKeepsItsPixelsOnlyOnTheGpuAndReadsThemAgainWhenNeeded) {
  std::vector<std::uint8_t> teal(4 * 4 * 3);
  for (std::size_t i = 0; i < teal.size(); i += 3) teal[i + 1] = teal[i + 2] = 200;
  auto png = ImageCodec::EncodePng(4, 4, 3, teal);
  std::ofstream(root / "assets" / "Test" / "Teal.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  auto texture = Resources::LoadTexture("Test/Teal");
  ASSERT_TRUE(texture);
  // Each call draws the texture, which forces an upload if the current context has none. The
  // texture is one flat colour, so shrinking it to a single pixel does not change the result.
  auto shown = [&] {
    RenderTexture destination(1, 1, 0);
    Graphics::Blit(*texture, &destination);
    return destination.ReadPixels()[0];
  };
  EXPECT_TRUE(texture->HoldsPixels());
  ExpectColor(shown(), {0, 200, 200}, "first upload");
  EXPECT_FALSE(texture->HoldsPixels());
  // Reading a pixel brings the CPU copy back, and it then stays until the next upload, as the
  // following checks show. The file has no alpha channel, so alpha reads as 255.
  EXPECT_EQ(texture->GetPixel32(3, 3), (Color32{0, 200, 200, 255})) << "read again from the file";
  EXPECT_TRUE(texture->HoldsPixels());
  GlContext::BeginGeneration();
  ExpectColor(shown(), {0, 200, 200}, "a new context");
  EXPECT_FALSE(texture->HoldsPixels());

  std::vector<Color32> red(16, Color32{255, 0, 0});
  texture->SetPixels32(red);
  // With the file gone, the red pixels can come only from memory. That is why a written texture
  // must keep its copy even after an upload: a new context could not get the changes back from the
  // file.
  fs::remove(root / "assets" / "Test" / "Teal.png");
  ExpectColor(shown(), {255, 0, 0}, "written pixels");
  EXPECT_TRUE(texture->HoldsPixels());
  GlContext::BeginGeneration();
  ExpectColor(shown(), {255, 0, 0}, "written pixels in a new context");
}
TEST_F(RenderTest, ScreenshotIsAPngOfTheFrame) {
  // Nothing is in the scene, so the whole frame has the background colour and the pixel chosen
  // below is arbitrary. 0.2, 0.4 and 0.6 times 255 are 51, 102 and 153.
  auto* camera = Object::Create("Main Camera")->AddComponent<Camera>();
  camera->backgroundColor = {0.2f, 0.4f, 0.6f, 1};
  app->RunFrame();
  fs::path file = root / "shot.png";
  Graphics::SaveScreenshot(file.string());
  std::ifstream in(file, std::ios::binary);
  // The extra parentheses around the first argument are needed: without them the line would
  // declare a function instead of a vector.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto image = Texture2D::FromImage(bytes);
  EXPECT_EQ(image->Width(), 256);
  EXPECT_EQ(image->Height(), 256);
  ExpectColor(image->GetPixel32(5, 250), {51, 102, 153}, "screenshot pixel");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Adds the camera and frame step that most drawing tests share. MakeCamera has to be called by the
// test itself, since some tests set up their own view.
class DrawTest : public RenderTest {
 protected:
  Camera* MakeCamera() {
    Object* eye = Object::Create("Main Camera");
    eye->SetPosition({0, 0, -10});
    auto* camera = eye->AddComponent<Camera>();
    camera->orthographic = true;
    // Half the height of the view, so with the square window it shows the 10 x 10 units that
    // PixelAt assumes. The camera stands at z = -10 and looks along +z, so smaller z is nearer.
    camera->orthographicSize = 5;
    camera->backgroundColor = {0, 0, 0, 1};
    return camera;
  }
  std::vector<Color32> Frame() {
    app->RunFrame();
    return Graphics::ReadScreenPixels();
  }
};

TEST_F(DrawTest, TransparentDrawsBackToFrontAndWrapModes) {
  MakeCamera();
  auto unlit = Shader::Find("Engine/Unlit");
  auto ui = Shader::Find("Engine/UI");
  // Two half-transparent quads: red behind, blue in front; blue must be blended over red.
  auto red = std::make_shared<Material>(ui);
  red->SetMainColor({1, 0, 0, 0.5f});
  auto blue = std::make_shared<Material>(ui);
  blue->SetMainColor({0, 0, 1, 0.5f});
  // The front quad is created first on purpose. Drawn in creation order, red would be blended over
  // blue and give (128, 0, 64) instead of (64, 0, 128).
  Quad("Front", {-2.5f, 2.5f, -1}, 4, blue);
  Quad("Back", {-2.5f, 2.5f, 1}, 4, red);
  // Repeat, mirror and clamp of a texture whose left column is black and right column white,
  // drawn with the uv scaled by two.
  auto strip = std::make_shared<Texture2D>(2, 1);
  strip->SetPixels32(std::vector<Color32>{{0, 0, 0}, {255, 255, 255}});
  strip->SetFilter(FilterMode::Point);
  auto tiled = [&](TextureWrap wrap, Vector3 at) {
    // Wrap mode belongs to the texture, and all three quads are drawn in the same frame, so each
    // needs a texture of its own. Only u gets the mode under test; v is clamped.
    auto texture = strip->Resized(2, 1);
    texture->SetFilter(FilterMode::Point);
    texture->SetWrap(wrap, TextureWrap::Clamp);
    auto material = std::make_shared<Material>(unlit);
    material->SetMainTexture(texture);
    material->SetMainTextureScaleOffset({2, 1}, {0, 0});
    Quad("Tiled", at, 4, material);
  };
  tiled(TextureWrap::Repeat, {2.5f, 2.5f, 0});
  tiled(TextureWrap::Mirror, {2.5f, -2.5f, 0});
  tiled(TextureWrap::Clamp, {-2.5f, -2.5f, 0});
  auto pixels = Frame();
  Graphics::SaveScreenshot("engine-render-blend-wrap.png");
  // Over black: red at half gives (128, 0, 0); blue at half over that gives (64, 0, 128).
  ExpectColor(PixelAt(pixels, -2.5f, 2.5f), {64, 0, 128}, "blue over red");
  // u runs 0..2 across the quad: sample at u = 0.25, 0.75, 1.25 and 1.75.
  auto row = [&](float x0, float y) {
    return std::vector<int>{PixelAt(pixels, x0 - 1.5f, y).r, PixelAt(pixels, x0 - 0.5f, y).r,
                            PixelAt(pixels, x0 + 0.5f, y).r, PixelAt(pixels, x0 + 1.5f, y).r};
  };
  // Beyond u = 1 the modes part: repeat takes 1.25 and 1.75 back to 0.25 and 0.75 (black, white),
  // mirror folds them to 0.75 and 0.25 (white, black), and clamp stays on the white right column.
  EXPECT_EQ(row(2.5f, 2.5f), (std::vector<int>{0, 255, 0, 255})) << "repeat";
  EXPECT_EQ(row(2.5f, -2.5f), (std::vector<int>{0, 255, 255, 0})) << "mirror";
  EXPECT_EQ(row(-2.5f, -2.5f), (std::vector<int>{0, 255, 255, 255})) << "clamp";
}

TEST_F(DrawTest, PropertyBlockReplacesThePreviousBlock) {
  MakeCamera();
  auto material = std::make_shared<Material>(Shader::Find("Engine/Unlit"));
  material->SetMainColor({1, 1, 1, 1});
  auto* renderer = Quad("Tinted", {0, 0, 0}, 4, material)->GetComponent<MeshRenderer>();
  MaterialPropertyBlock block;
  block.SetColor("_Color", {1, 0, 0, 1});
  renderer->SetPropertyBlock(block);
  ExpectColor(PixelAt(Frame(), 0, 0), {255, 0, 0}, "block colour");
  MaterialPropertyBlock other;
  other.SetFloat("_Unused", 1);
  // Setting a block replaces the old one instead of merging with it. The new block has no _Color,
  // so the renderer falls back to the material's white. The material is never written to, which
  // the last check confirms.
  renderer->SetPropertyBlock(other);
  ExpectColor(PixelAt(Frame(), 0, 0), {255, 255, 255}, "the old block's colour is gone");
  EXPECT_EQ(material->MainColor(), (Color{1, 1, 1, 1}));
}

TEST_F(DrawTest, DynamicMeshUpdatesInPlaceAndLostObjectsAreRemade) {
  MakeCamera();
  auto mesh = std::make_shared<Mesh>("Dynamic");
  mesh->MarkDynamic();
  mesh->SetVertices({{-4, -4, 0}, {-4, -2, 0}, {-2, -2, 0}, {-2, -4, 0}});
  mesh->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
  Object* o = Object::Create("Dynamic");
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  auto material = std::make_shared<Material>(Shader::Find("Engine/Unlit"));
  material->SetMainColor({0, 1, 0, 1});
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  auto pixels = Frame();
  ExpectColor(PixelAt(pixels, -3, -3), {0, 255, 0}, "first shape");
  ExpectColor(PixelAt(pixels, 3, 3), {0, 0, 0}, "not yet there");
  // Only the positions change; the triangles set earlier still apply because the vertex count and
  // order are the same.
  mesh->SetVertices({{2, 2, 0}, {2, 4, 0}, {4, 4, 0}, {4, 2, 0}});
  pixels = Frame();
  ExpectColor(PixelAt(pixels, -3, -3), {0, 0, 0}, "moved away");
  ExpectColor(PixelAt(pixels, 3, 3), {0, 255, 0}, "moved here");

  // A lost context: every GPU object is made again at its next use.
  RenderTexture target(16, 16);
  target.Create();
  EXPECT_TRUE(target.IsCreated());
  // Starting a new generation makes objects of the old one count as not created. The mesh, shader
  // and material come back through drawing alone, while the render texture, which nothing draws to
  // here, is remade by the explicit Create.
  GlContext::BeginGeneration();
  EXPECT_FALSE(target.IsCreated());
  pixels = Frame();
  ExpectColor(PixelAt(pixels, 3, 3), {0, 255, 0}, "drawn after the loss");
  target.Create();
  EXPECT_TRUE(target.IsCreated());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(DrawTest, SharedMaterialDrawsAsInstancesWithTheirOwnBlocks) {
  MakeCamera();
  auto material = std::make_shared<Material>(Shader::Find("Engine/Unlit"));
  // The quads share mesh and material and differ only in their blocks, which is what lets them go
  // out in a single draw call. The statistic instancedDraws counts the instances, so four with a
  // block and one without make 5.
  const Color colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  const Vector3 places[] = {{-2.5f, 2.5f, 0}, {2.5f, 2.5f, 0}, {-2.5f, -2.5f, 0}, {2.5f, -2.5f, 0}};
  for (int i = 0; i < 4; ++i) {
    auto* renderer = Quad("Instance", places[i], 3, material)->GetComponent<MeshRenderer>();
    MaterialPropertyBlock block;
    block.SetColor("_Color", colors[i]);
    block.SetFloat("_NotRead", 1);  // a value the shader never reads does not split the batch
    renderer->SetPropertyBlock(block);
  }
  // One more without a block: the material's colour (white by default).
  Quad("Plain", {0, 0, 0}, 1, material);
  auto pixels = Frame();
  EXPECT_EQ(Graphics::Statistics().drawCalls, 1);
  EXPECT_EQ(Graphics::Statistics().instancedDraws, 5);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ExpectColor(PixelAt(pixels, places[i].x, places[i].y), Color32::From(colors[i]), "instance colour");
  }
  ExpectColor(PixelAt(pixels, 0, 0), {255, 255, 255}, "material colour");
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST_F(DrawTest, RenderersOutsideTheViewAreCulledByTheirBounds) {
  MakeCamera();
  auto material = std::make_shared<Material>(Shader::Find("Engine/Unlit"));
  Quad("Visible", {0, 0, 0}, 2, material);
  Quad("Far right", {20, 0, 0}, 2, material);
  // Lies behind the camera at z = -10, while the quad before it lies outside the side of the view,
  // which ends at x = 5. These two make up the culled count.
  Quad("Behind", {0, 0, -20}, 2, material);
  // Its mesh bounds say it reaches into the view, so it is drawn.
  auto wide = std::make_shared<Mesh>("Wide bounds");
  wide->SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
  wide->SetTriangles(std::vector<int>{0, 1, 2});
  // The second argument is a size, so the box reaches 1 unit each way. Its centre at -14 plus the
  // object's x of 14 puts it at the world origin, in view, although the triangle itself is at x =
  // 14 to 15. Culling thus trusts the bounds given, not the vertices.
  wide->SetBounds(Bounds({-14, 0, 0}, {2, 2, 2}));
  Object* o = Object::Create("Bounded");
  o->SetPosition({14, 0, 0});
  o->AddComponent<MeshFilter>()->SetMesh(wide);
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  Frame();
  EXPECT_EQ(Graphics::Statistics().culled, 2);
  EXPECT_EQ(Graphics::Statistics().drawCalls, 2);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A square of four vertices between two corners, for the in-place update test.
std::array<Vector3, 4> Square(float x0, float y0, float x1, float y1) {
  // Starts bottom left and goes up, right and down, which is clockwise for the camera with the
  // indices 0, 1, 2 and 0, 2, 3. This holds only while x0 < x1 and y0 < y1.
  return {Vector3{x0, y0, 0}, Vector3{x0, y1, 0}, Vector3{x1, y1, 0}, Vector3{x1, y0, 0}};
}

TEST_F(DrawTest, SpanSettersRewriteStorageInPlaceAndUploadOnlyChangedStreams) {
  MakeCamera();
  auto mesh = std::make_shared<Mesh>("Rewritten");
  mesh->MarkDynamic();
  auto left = Square(-4, -4, -2, -2);
  std::array<Color32, 4> green{Color32{0, 255, 0}, Color32{0, 255, 0}, Color32{0, 255, 0}, Color32{0, 255, 0}};
  std::array<Vector4, 4> uvs{Vector4{0, 0, 2, 1}, Vector4{0, 1, 2, 1}, Vector4{1, 1, 2, 1}, Vector4{1, 0, 2, 1}};
  const std::array<std::uint32_t, 6> triangles{0, 1, 2, 0, 2, 3};
  mesh->SetVertices(left);
  mesh->SetColors32(green);
  mesh->SetUVs(1, uvs);
  mesh->SetTriangles(triangles);
  Object* o = Object::Create("Rewritten");
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Engine/Unlit")));
  auto pixels = Frame();
  ExpectColor(PixelAt(pixels, -3, -3), {0, 255, 0}, "first shape");
  // The first upload sends every stream. Indices are handed over as 32-bit values but travel as 2
  // bytes each, so six of them add 12 bytes.
  EXPECT_EQ(mesh->LastUploadBytes(), 4 * (sizeof(Vector3) + sizeof(Color32) + sizeof(Vector4)) + 6 * 2);
  EXPECT_EQ(mesh->UvComponents(1), 4);
  EXPECT_EQ(mesh->GetUVs4(1)[2], (Vector4{1, 1, 2, 1}));

  // Same count: the stored arrays stay where they are; only the positions travel.
  const Vector3* storage = mesh->Vertices().data();
  mesh->SetVertices(Square(2, 2, 4, 4));
  // Sending these again would add 12 bytes and break the exact byte count checked below, so the
  // mesh has to notice that the values are equal.
  mesh->SetTriangles(triangles);  // unchanged indices are not sent again
  pixels = Frame();
  EXPECT_EQ(mesh->Vertices().data(), storage);
  EXPECT_EQ(mesh->LastUploadBytes(), 4 * sizeof(Vector3));
  ExpectColor(PixelAt(pixels, -3, -3), {0, 0, 0}, "moved away");
  ExpectColor(PixelAt(pixels, 3, 3), {0, 255, 0}, "moved here");

  // Only the colours.
  std::array<Color32, 4> red{Color32{255, 0, 0}, Color32{255, 0, 0}, Color32{255, 0, 0}, Color32{255, 0, 0}};
  mesh->SetColors32(red);
  pixels = Frame();
  EXPECT_EQ(mesh->LastUploadBytes(), 4 * sizeof(Color32));
  ExpectColor(PixelAt(pixels, 3, 3), {255, 0, 0}, "recoloured");

  // New indices alone: one triangle of the square.
  mesh->SetTriangles(std::span<const std::uint32_t>(triangles).first(3));
  pixels = Frame();
  EXPECT_EQ(mesh->LastUploadBytes(), 3u * 2u);
  ExpectColor(PixelAt(pixels, 2.5f, 3.5f), {255, 0, 0}, "the kept triangle");
  ExpectColor(PixelAt(pixels, 3.5f, 2.5f), {0, 0, 0}, "the dropped triangle");
}

TEST_F(RenderTest, GlobalShaderValuesEndWithTheirApp) {
  // Global values are static state shared by all materials, so without this clearing a value set
  // in one test could change the picture of the next. TearDown finds the app already gone and does
  // nothing.
  int id = PropertyId("_TestGlobalLeft");
  Shader::Globals().SetFloat(id, 0.7f);
  app.reset();
  EXPECT_FALSE(Shader::Globals().Has(id)) << "the next app starts from no global values";
}

TEST_F(DrawTest, RangeSettersSendOnlyTheRewrittenPartOfAStream) {
  MakeCamera();
  auto mesh = std::make_shared<Mesh>("Pool");
  mesh->MarkDynamic();
  // A pool of two squares; the first is rewritten, the second is left as it was.
  std::array<Vector3, 8> pool{};
  auto left = Square(-4, -4, -2, -2), right = Square(2, -4, 4, -2);
  std::copy(left.begin(), left.end(), pool.begin());
  std::copy(right.begin(), right.end(), pool.begin() + 4);
  std::array<Color32, 8> green;
  green.fill(Color32{0, 255, 0});
  mesh->SetVertices(pool);
  mesh->SetColors32(green);
  // The second square's indices are the first's plus 4, so each square uses its own four vertices
  // and can be moved without touching the other.
  mesh->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
  Object* o = Object::Create("Pool");
  o->AddComponent<MeshFilter>()->SetMesh(mesh);
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Engine/Unlit")));
  auto pixels = Frame();
  ExpectColor(PixelAt(pixels, -3, -3), {0, 255, 0}, "first square");

  // The first argument is the index of the first vertex to overwrite. Four of eight vertices are
  // sent, and the colours stay on the GPU as they were.
  mesh->SetVertices(0, Square(-4, 2, -2, 4));
  pixels = Frame();
  EXPECT_EQ(mesh->LastUploadBytes(), 4 * sizeof(Vector3));
  EXPECT_EQ(mesh->Vertices()[4], right[0]);
  ExpectColor(PixelAt(pixels, -3, -3), {0, 0, 0}, "moved away");
  ExpectColor(PixelAt(pixels, -3, 3), {0, 255, 0}, "moved here");
  ExpectColor(PixelAt(pixels, 3, -3), {0, 255, 0}, "the untouched square");

  // Two rewrites before one upload send the span that covers both.
  std::array<Color32, 1> red{Color32{255, 0, 0}};
  // Elements 5 and 6 together form a span of two colours. The frame before has already sent the
  // moved positions, so they do not count again.
  mesh->SetColors32(5, red);
  mesh->SetColors32(6, red);
  Frame();
  EXPECT_EQ(mesh->LastUploadBytes(), 2 * sizeof(Color32));
  EXPECT_EQ(mesh->Colors32()[4], (Color32{0, 255, 0}));
  EXPECT_EQ(mesh->Colors32()[6], (Color32{255, 0, 0}));

  // Four vertices from index 6 would end at 10 in a stream of 8. The range is checked before
  // anything is written, so vertices 6 and 7, which would have fitted, keep their values as well.
  EXPECT_THROW(mesh->SetVertices(6, Square(0, 0, 1, 1)), tiko::ArgumentOutOfRange);
  EXPECT_THROW(mesh->SetColors32(9, red), tiko::ArgumentOutOfRange);
  EXPECT_EQ(mesh->Vertices()[6], right[2]) << "a refused rewrite changes nothing";
}

TEST_F(DrawTest, CopyIsAnIndependentMeshOfTheSameGeometry) {
  MakeCamera();
  auto source = Mesh::Cube();
  auto copy = source->Copy();
  EXPECT_NE(copy.get(), source.get());
  EXPECT_EQ(copy->Name(), "Cube");
  EXPECT_EQ(copy->Vertices(), source->Vertices());
  EXPECT_EQ(copy->Normals(), source->Normals());
  EXPECT_EQ(copy->GetUVs4(0), source->GetUVs4(0));
  EXPECT_EQ(copy->GetTriangles(0), source->GetTriangles(0));
  EXPECT_EQ(copy->GetBounds().center, source->GetBounds().center);
  EXPECT_EQ(copy->GetBounds().extents, source->GetBounds().extents);
  std::vector<Vector3> moved = copy->Vertices();
  for (Vector3& v : moved) v = v * 2.0f;
  // Doubles the copy only: its first corner moves from -0.5 to -1, while the source keeps -0.5.
  // Shared storage would show the change in both.
  copy->SetVertices(std::span<const Vector3>(moved));
  EXPECT_EQ(source->Vertices()[0], (Vector3{-0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(copy->Vertices()[0], (Vector3{-1, -1, -1}));

  // The copy draws on its own buffers.
  Object* o = Object::Create("Copied");
  o->SetLocalScale({3, 3, 3});
  o->AddComponent<MeshFilter>()->SetMesh(copy);
  auto material = std::make_shared<Material>(Shader::Find("Engine/Unlit"));
  material->SetMainColor({0, 0, 1, 1});
  o->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  // The doubled cube reaches 1 unit from its centre and, at scale 3, 3 units. The original would
  // stop at 1.5, so blue at 2.5 shows that the changed vertices were drawn.
  ExpectColor(PixelAt(Frame(), 2.5f, 2.5f), {0, 0, 255}, "doubled cube reaches 3 units out");
}

// Light added into a texture cleared to transparent leaves the texture's coverage alone; only what
// covers (alpha blending) raises its alpha.
TEST_F(DrawTest, AddedLightLeavesTheTargetsAlpha) {
  auto target = std::make_shared<RenderTexture>(64, 64, 16);
  Camera* camera = MakeCamera();
  // The camera draws into the texture, so the result is read from there and not from the screen.
  // The square target keeps the view at 10 x 10 units.
  camera->targetTexture = target;
  camera->backgroundColor = {0, 0, 0, 0};
  Quad("Glow", {-2.5f, 0, 0}, 4, std::make_shared<Material>(Shader::Find("Test/Additive")));
  auto veil = std::make_shared<Material>(Shader::Find("Engine/UI"));
  veil->SetMainColor({1, 1, 1, 0.5f});
  Quad("Veil", {2.5f, 0, 0}, 4, veil);
  app->RunFrame();
  std::vector<Color32> pixels = target->ReadPixels();
  // Row 32 is y = 0, and columns 16 and 48 are x = -2.5 and 2.5: (-2.5 + 5) / 10 * 64 = 16. These
  // are the centres of the two quads.
  Color32 glow = pixels[32 * 64 + 16], covered = pixels[32 * 64 + 48];
  ExpectColor(glow, {128, 64, 0}, "added light");
  EXPECT_EQ(glow.a, 0);
  // Coverage adds up as 0.5 + 0 * (1 - 0.5) = 0.5, so 128. Scaling the source alpha by itself, as
  // colours are scaled, would leave only 0.25, or 64.
  EXPECT_NEAR(covered.a, 128, 2);
}

}  // namespace
}  // namespace engine

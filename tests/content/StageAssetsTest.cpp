// The stage's generated models read through the engine's own glTF import and placed as the stage
// places them (turned 180° about y), and its textures: seamless where they repeat, and side by
// side in a contact sheet for a person to look at.

#include <gtest/gtest.h>

#include "base/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "content/BuiltContent.h"
#include "content/StageModels.h"
#include "content/StageTextures.h"
#include "engine/app/App.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/Object.h"

namespace tiko::content {
namespace {

using namespace testing;
using engine::Object;
using engine::Vector3;

constexpr float kMillimetre = 0.001f;

class StageAssets : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"ContentTests", "Stage", "Stage assets"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "360x640", "--assets-dir",
                                      TIKO_ASSETS_DIR, "--data-dir", JoinPath(temp_.Path(), "data")}));
    app->Start();
  }
  void TearDown() override { app.reset(); }

  // The model under a root turned as the stage turns every model it instantiates.
  static Object* Placed(const std::string& path) {
    auto model = engine::Resources::LoadModel(path);
    if (!model) return nullptr;
    Object* object = model->Instantiate();
    object->SetLocalRotation(engine::Quaternion::Euler(0, 180, 0));
    return object;
  }

  tiko::TempFolder temp_;  // first member: removed after everything that uses it
  std::unique_ptr<engine::App> app;
};

std::vector<std::string> ChildNames(const Object* root) {
  std::vector<std::string> names;
  for (const Object* child : root->Children()) names.push_back(child->Name());
  return names;
}

engine::Bounds WorldBounds(const Object* root) {
  const auto renderers = root->GetComponentsInChildren<engine::MeshRenderer>(true);
  engine::Bounds bounds = renderers.front()->WorldBounds();
  for (const auto* renderer : renderers) bounds.Encapsulate(renderer->WorldBounds());
  return bounds;
}

void ExpectNear(Vector3 actual, Vec3 expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kMillimetre) << what;
  EXPECT_NEAR(actual.y, expected.y, kMillimetre) << what;
  EXPECT_NEAR(actual.z, expected.z, kMillimetre) << what;
}

std::vector<std::string> MaterialNames(const Object* part) {
  std::vector<std::string> names;
  for (const auto& material : part->GetComponent<engine::MeshRenderer>()->SharedMaterials())
    names.push_back(material->Name());
  return names;
}

TEST_F(StageAssets, EveryModelHasItsNodesAndBoundsAsPlacedOnTheStage) {
  for (const ModelExpectation& expected : StageModelExpectations()) {
    SCOPED_TRACE(expected.path);
    Object* root = Placed(expected.path);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ChildNames(root), expected.nodes);
    for (const Object* part : root->Children()) EXPECT_NE(part->GetComponent<engine::MeshRenderer>(), nullptr);
    const engine::Bounds bounds = WorldBounds(root);
    ExpectNear(bounds.Min(), expected.low, "lowest corner");
    ExpectNear(bounds.Max(), expected.high, "highest corner");
  }
}

TEST_F(StageAssets, PartsWearTheirNamedMaterials) {
  struct Case {
    const char* model;
    const char* part;
    std::vector<std::string> materials;
  };
  const Case cases[] = {
      {"Tiko/Models/Track", "Track bed", {"Track bed"}},
      {"Tiko/Models/Track", "Rail L", {"Rail metal"}},
      {"Tiko/Models/Track", "Rail light R", {"Rail light"}},
      {"Tiko/Models/Receptor", "Receptor body", {"Pad lacquer"}},
      {"Tiko/Models/Receptor", "Receptor trim", {"Pad trim"}},
      {"Tiko/Models/Note", "Note shell", {"Note glaze"}},
      {"Tiko/Models/Note", "Inset rim", {"Molten rim"}},
      {"Tiko/Models/Note", "Timing stripe", {"Timing stripe"}},
      {"Tiko/Models/Note", "Note face", {"Ivory face"}},
      // Broken surfaces in slot 0, the card's outer glaze after them.
      {"Tiko/Models/MissFragments", "Fracture 00", {"Fracture core", "Ivory glaze"}},
      {"Tiko/Models/MissFragments", "Fracture 23", {"Fracture core", "Ivory glaze"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " / " + c.part);
    Object* root = Placed(c.model);
    ASSERT_NE(root, nullptr);
    Object* part = root->FindDeep(c.part);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(MaterialNames(part), c.materials);
  }
}

// Read back through the import, every triangle still faces the way its normals point: clockwise
// seen from outside, like the engine's own meshes, so back-face culling keeps the outside.
TEST_F(StageAssets, TrianglesFaceAlongTheirNormals) {
  for (const ModelExpectation& expected : StageModelExpectations()) {
    auto model = engine::Resources::LoadModel(expected.path);
    ASSERT_TRUE(model);
    for (const auto& mesh : model->Meshes()) {
      const auto& v = mesh->Vertices();
      const auto& n = mesh->Normals();
      int wrong = 0, total = 0;
      for (int sub = 0; sub < mesh->SubMeshCount(); ++sub) {
        const auto& t = mesh->GetTriangles(sub);
        for (std::size_t i = 0; i + 2 < t.size(); i += 3, ++total) {
          const Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
          const Vector3 facing = Vector3::Cross(b - a, c - a);
          if (Vector3::Dot(facing, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]) <= 0) ++wrong;
        }
      }
      EXPECT_GT(total, 0) << mesh->Name();
      EXPECT_EQ(wrong, 0) << expected.path << " / " << mesh->Name() << " of " << total;
    }
  }
}

// The card breaks where it lay: the pieces tile the card's footprint, "Fracture 00" nearest its
// centre, each piece's node at its own centre.
TEST_F(StageAssets, FragmentsSitWhereTheCardWas) {
  Object* root = Placed("Tiko/Models/MissFragments");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(root->ChildCount(), 24);
  float nearest = 1e9f;
  std::string nearestName;
  for (const Object* piece : root->Children()) {
    const Vector3 rest = piece->LocalPosition();
    EXPECT_LE(std::abs(rest.x), 0.532f) << piece->Name();
    EXPECT_LE(std::abs(rest.z), 1.46f) << piece->Name();
    EXPECT_NEAR(rest.y, 0.1455f, kMillimetre) << piece->Name();
    const engine::Bounds bounds = piece->GetComponent<engine::MeshRenderer>()->WorldBounds();
    EXPECT_LT(bounds.Size().x, 0.5f) << piece->Name();
    EXPECT_LT(bounds.Size().z, 1.0f) << piece->Name();
    if (const float d = rest.x * rest.x + rest.z * rest.z; d < nearest) {
      nearest = d;
      nearestName = piece->Name();
    }
  }
  EXPECT_EQ(nearestName, "Fracture 00");
}

// The models as the stage's portrait camera frames them, for a person to look at: the track,
// four receptors, a row of cards coming in and the broken card in front of the deck.
TEST_F(StageAssets, StageShotShowsTheModels) {
  Object* eye = Object::Create("Stage camera");
  eye->SetPosition({0, 7.384f, -12});
  eye->SetLocalRotation(engine::Quaternion::Euler(25, 0, 0));
  auto* camera = eye->AddComponent<engine::Camera>();
  camera->isMain = true;
  camera->fieldOfView = 39.0f;
  camera->backgroundColor = {0.03f, 0.035f, 0.04f, 1};
  engine::Shader::SetGlobalVector("_LightDirection", {0.3f, -0.8f, 0.5f, 0});
  ASSERT_NE(Placed("Tiko/Models/Track"), nullptr);
  for (int lane = 0; lane < 4; ++lane) {
    const float x = (lane - 1.5f) * 1.3f;
    Placed("Tiko/Models/Receptor")->SetPosition({x, 0, 0});
    Placed("Tiko/Models/Note")->SetPosition({x, 0.09f, 4.0f + 3.5f * lane});
  }
  Placed("Tiko/Models/MissFragments")->SetPosition({-0.65f, 0.0f, -2.6f});
  app->RunFrame();
  app->RunFrame();
  std::filesystem::create_directories("screenshots");
  engine::Graphics::SaveScreenshot("screenshots/stage-models.png");
  EXPECT_TRUE(std::filesystem::exists("screenshots/stage-models.png"));
}

// The files on disk are what the writer makes now: the same bytes in every build.
TEST(StageModelFiles, AreTheSameBytesEveryBuild) {
  const StageModel models[] = {TrackModel(), ReceptorModel(), NoteModel(), MissFragmentsModel()};
  const auto& expected = StageModelExpectations();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    const auto written = Bytes(Asset(expected[i].path + ".glb"));
    EXPECT_EQ(written, WriteGlb(models[i]));
    EXPECT_EQ(CheckStageModel(expected[i], written), Problems{});
  }
}

TEST(StageModelFiles, CheckNamesWhatIsWrong) {
  ModelExpectation wrong = StageModelExpectations()[2];
  wrong.nodes.back() = "Card face";
  wrong.high.y = 0.3f;
  const Problems problems = CheckStageModel(wrong, WriteGlb(NoteModel()));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0], "Tiko/Models/Note has other nodes than expected");
  EXPECT_NE(problems[1].find("Tiko/Models/Note spans (-0.5500, 0.0000, -1.5100) to (0.5500, 0.2230, 1.5100)"),
            std::string::npos);
  EXPECT_EQ(CheckStageModel(wrong, {1, 2, 3}).size(), 1u);
}

engine::DecodedImage Decoded(const StageTexture& texture) {
  return engine::ImageCodec::Decode(Bytes(Asset(texture.path)));
}

Rgba PixelOf(const engine::DecodedImage& image, int x, int y) {
  const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
                  static_cast<std::size_t>(image.channels);
  return {image.pixels[at] / 255.0f, image.pixels[at + 1] / 255.0f, image.pixels[at + 2] / 255.0f, 1};
}

// The step in brightness from the last line of pixels back to the first, against the mean step
// between neighbouring lines inside the picture.
double EdgeJump(const engine::DecodedImage& image, bool acrossU) {
  const int lines = acrossU ? image.width : image.height, length = acrossU ? image.height : image.width;
  auto step = [&](int a, int b) {
    double sum = 0;
    for (int i = 0; i < length; ++i) {
      const Rgba p = acrossU ? PixelOf(image, a, i) : PixelOf(image, i, a);
      const Rgba q = acrossU ? PixelOf(image, b, i) : PixelOf(image, i, b);
      sum += std::abs(p.r + p.g + p.b - q.r - q.g - q.b) / 3;
    }
    return sum / length;
  };
  double inside = 0;
  for (int k = 0; k + 1 < lines; ++k) inside += step(k, k + 1);
  inside /= lines - 1;
  return (step(lines - 1, 0) + 1e-4) / (inside + 1e-4);
}

TEST(StageTextureFiles, RepeatWithoutASeam) {
  struct Case {
    const char* path;
    bool aroundU, alongV;
  };
  std::vector<Case> cases = {{"Tiko/Materials/Ceramic.png", true, true},
                             {"Tiko/Materials/Brushed.png", true, true},
                             {"Tiko/Materials/Lacquer.png", true, true},
                             {"Tiko/StreamSilk.png", false, true},
                             {"Tiko/Materials/RoomEnv.jpg", true, false}};
  for (const StageTexture& texture : StageTextures())
    if (texture.path.starts_with("Tiko/Materials/Rooms/")) cases.push_back({texture.path.c_str(), true, false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto texture = std::find_if(StageTextures().begin(), StageTextures().end(),
                                      [&](const StageTexture& t) { return t.path == c.path; });
    ASSERT_NE(texture, StageTextures().end());
    const engine::DecodedImage image = Decoded(*texture);
    EXPECT_EQ(image.width, texture->width);
    EXPECT_EQ(image.height, texture->height);
    // The seam steps no more than neighbouring pixels do elsewhere (JPEG blocks allowed for).
    if (c.aroundU) {
      EXPECT_LT(EdgeJump(image, true), 2.5);
    }
    if (c.alongV) {
      EXPECT_LT(EdgeJump(image, false), 2.5);
    }
  }
}

// Painted again here in one piece, a texture is byte for byte what the build wrote in bands.
TEST(StageTextureFiles, AreTheSameBytesEveryBuild) {
  for (const StageTexture& texture : StageTextures())
    if (texture.path == "Tiko/Materials/Ceramic.png" || texture.path == "Tiko/Materials/Rooms/night.jpg") {
      SCOPED_TRACE(texture.path);
      const Picture picture = PaintStageTexture(texture);
      EXPECT_EQ(Bytes(Asset(texture.path)), texture.path.ends_with(".jpg") ? picture.Jpeg(90) : picture.Png());
    }
}

// Each texture at the height of a cell, repeated across it, so a seam would show as well.
TEST(StageTextureFiles, ContactSheetShowsEveryTexture) {
  constexpr int kWidth = 384, kHeight = 192, kGap = 12, kColumns = 4;
  const auto& textures = StageTextures();
  const int rows = static_cast<int>((textures.size() + kColumns - 1) / kColumns);
  Picture sheet(kColumns * (kWidth + kGap) + kGap, rows * (kHeight + kGap) + kGap, {0.08f, 0.08f, 0.09f, 1});
  for (std::size_t k = 0; k < textures.size(); ++k) {
    const engine::DecodedImage image = Decoded(textures[k]);
    ASSERT_GT(image.height, 0) << textures[k].path;
    Picture picture(image.width, image.height);
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) picture.Set(x, y, PixelOf(image, x, y));
    const Picture tile = picture.Scaled(std::max(1, image.width * kHeight / image.height), kHeight);
    const int left = kGap + static_cast<int>(k % kColumns) * (kWidth + kGap);
    const int top = kGap + static_cast<int>(k / kColumns) * (kHeight + kGap);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) sheet.Set(left + x, top + y, tile.At(x % tile.Width(), y));
  }
  std::filesystem::create_directories("screenshots");
  WriteBytes("screenshots/stage-textures.png", sheet.Png());
  EXPECT_TRUE(std::filesystem::exists("screenshots/stage-textures.png"));
}

}  // namespace
}  // namespace tiko::content

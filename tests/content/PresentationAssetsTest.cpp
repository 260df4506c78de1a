// The listening rooms as the build wrote them: every turntable geometry names the label and the
// sleeve where its picture painted them, and both hero models import through the engine with
// their view points, record nodes, lightmap uvs and keyword materials.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "base/Files.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "content/BuiltContent.h"
#include "content/Presentation.h"
#include "engine/app/App.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Model.h"
#include "engine/assets/Resources.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Object.h"
#include "profile/TikoListeningRooms.h"

namespace tiko::content {
namespace {

using namespace testing;  // the built content readers

// Checks the listening room pictures against their geometry files and loads the room and album
// models through the engine. The picture test samples single pixels at the places the geometry
// names and compares them with the generator's own label and sleeve colours. The model tests run
// inside a headless engine app that the fixture starts before and drops after each test. The last
// test generates one model and one picture again and compares their bytes with the built files.
constexpr const char* kTurntables = "Tiko/Presentation/Turntable/";

// Compares red, green and blue with a tolerance of 0.02, about five of 255 steps, and ignores
// alpha: a byte of 128 is 0.502 and matches 0.5.
bool Near(const std::uint8_t* pixel, Rgba color) {
  return std::abs(pixel[0] / 255.0f - color.r) < 0.02f && std::abs(pixel[1] / 255.0f - color.g) < 0.02f &&
         std::abs(pixel[2] / 255.0f - color.b) < 0.02f;
}

TEST(PresentationAssets, EachGeometryFindsTheLabelAndSleeveOnItsPicture) {
  for (const ListeningRoom& room : TikoListeningRooms::All()) {
    SCOPED_TRACE(room.Id);
    const engine::DecodedImage layer = engine::ImageCodec::Decode(Bytes(Asset(kTurntables + room.Id + "-ebene.png")));
    ASSERT_EQ(layer.width, 1600);
    ASSERT_EQ(layer.height, 1000);
    const JsonValue g = JsonValue::parse(Text(Asset(kTurntables + room.Id + "-geometrie.json")));
    EXPECT_FLOAT_EQ(g["aspect"].get<float>(), 1.6f);
    // Geometry positions are fractions of the picture, so they must stay below 1. At 1600 by 1000,
    // (0.5, 0.25) is column 800, row 250, pixel 250 * 1600 + 800 = 400800. The pointer leads into
    // layer and lives no longer than it.
    auto pixel = [&](double x, double y) {
      const auto px = static_cast<std::size_t>(x * layer.width), py = static_cast<std::size_t>(y * layer.height);
      return &layer
                  .pixels[(py * static_cast<std::size_t>(layer.width) + px) * static_cast<std::size_t>(layer.channels)];
    };
    // The label's centre holds the spindle: look halfway out along its radius.
    const double labelX = g["labelX"].get<double>() + g["labelRx"].get<double>() * 0.5;
    EXPECT_TRUE(Near(pixel(labelX, g["labelY"].get<double>()), TurntableLabelColor()));
    // The mean of the four corners lies inside the sleeve even when perspective makes it an uneven
    // quadrilateral.
    const double sleeveX =
        (g["tlX"].get<double>() + g["trX"].get<double>() + g["brX"].get<double>() + g["blX"].get<double>()) / 4;
    const double sleeveY =
        (g["tlY"].get<double>() + g["trY"].get<double>() + g["brY"].get<double>() + g["blY"].get<double>()) / 4;
    EXPECT_TRUE(Near(pixel(sleeveX, sleeveY), TurntableSleeveColor()));
    // The light picture is only checked for being there.
    EXPECT_TRUE(std::filesystem::exists(Asset(kTurntables + room.Id + "-licht.png")));
  }
}

class PresentationModels : public ::testing::Test {
 protected:
  void SetUp() override {
    // Headless with a fixed step, so the tests need no window and do not depend on real time. The
    // data folder lies in the temporary folder, which keeps runs apart.
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"ContentTests", "Presentation", "Presentation assets"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "360x640", "--assets-dir",
                                      TIKO_ASSETS_DIR, "--data-dir", JoinPath(temp_.Path(), "data")}));
    app->Start();
  }
  // The app goes first, while the folder holding its data still exists.
  void TearDown() override { app.reset(); }

  // Collects the names in a set, so a material shared by several meshes counts once.
  static std::set<std::string> MaterialNames(const engine::Object& root) {
    std::set<std::string> names;
    for (const auto* renderer : root.GetComponentsInChildren<engine::MeshRenderer>(true))
      for (const auto& material : renderer->SharedMaterials()) names.insert(material->Name());
    return names;
  }
  // One mesh without the second uv set is enough for false. A model with no meshes at all would
  // give true, but the material check before it in the room test rules that out.
  static bool HasSecondUvs(const engine::Object& root) {
    for (const auto* renderer : root.GetComponentsInChildren<engine::MeshRenderer>(true))
      if (renderer->DrawnMesh()->GetUVs(1).empty()) return false;
    return true;
  }

  // Declared before app, so it is also destroyed after it.
  tiko::TempFolder temp_;
  std::unique_ptr<engine::App> app;
};

TEST_F(PresentationModels, TheRoomHasItsViewPointsRecordAndKeywordMaterials) {
  auto model = engine::Resources::LoadModel("Tiko/Presentation/ZelmRoom");
  ASSERT_NE(model, nullptr);
  engine::Object* room = model->Instantiate();
  for (const char* node : {"MenuOrigin", "MenuTarget", "ViewOrigin", "ViewTarget", "RecordRotor", "RecordAxis"})
    EXPECT_NE(room->FindDeep(node), nullptr) << node;
  // Further materials are allowed; only a missing one fails, as with a renamed material.
  EXPECT_THAT(MaterialNames(*room),
              ::testing::IsSupersetOf({"DarkWood", "BlackMetal", "Rubber", "Vinyl", "Groove", "LabelArtwork",
                                       "SleeveArtwork", "BrightBrass", "SpeakerCone", "Fabric", "Signal", "Ivory"}));
  EXPECT_TRUE(HasSecondUvs(*room)) << "the lightmap reads uv1";
  // The record axis stands straight above the spindle, within the camera's 30 units.
  engine::Vector3 axis = room->FindDeep("RecordAxis")->Position() - room->FindDeep("RecordRotor")->Position();
  // A unit vector with y above 0.999 leans less than about 2.6 degrees from upright.
  EXPECT_GT(axis.Normalized().y, 0.999f);
  EXPECT_LT(
      engine::Vector3::Distance(room->FindDeep("MenuOrigin")->Position(), room->FindDeep("MenuTarget")->Position()),
      30);
  EXPECT_TRUE(engine::Resources::LoadTexture("Tiko/Presentation/ZelmRoomLighting") != nullptr);
}

TEST_F(PresentationModels, TheAlbumCardHasItsSleeveRecordAndPlayer) {
  auto model = engine::Resources::LoadModel("Tiko/Presentation/AlbumDisplay");
  ASSERT_NE(model, nullptr);
  engine::Object* card = model->Instantiate();
  EXPECT_NE(card->FindDeep("ViewOrigin"), nullptr);
  EXPECT_NE(card->FindDeep("ViewTarget"), nullptr);
  EXPECT_THAT(MaterialNames(*card), ::testing::IsSupersetOf({"SleeveArtwork", "Black", "Vinyl", "Groove",
                                                             "LabelArtwork", "Brass", "Rubber"}));
}

TEST(PresentationFiles, AreTheSameBytesEveryBuild) {
  // Made again in this process, so anything that varies between runs would show as a difference.
  EXPECT_EQ(WriteGlb(ListeningRoomModel()), Bytes(Asset("Tiko/Presentation/ZelmRoom.glb")));
  // One room stands for the painter here; the other rooms' pictures are not compared.
  EXPECT_EQ(PaintTurntableRoom("club").Png(), Bytes(Asset(std::string(kTurntables) + "club-ebene.png")));
}

}  // namespace
}  // namespace tiko::content

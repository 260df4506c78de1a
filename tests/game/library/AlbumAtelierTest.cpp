// The hero's rendered covers on a small headless app: the turntable geometry and its crop, the
// atelier's tables and drawing schedule on the fixed clock, the room window's feathered edges and
// the turntable preview, with three raw images under a carousel that never moves unless told.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Json.h"
#include "base/Log.h"
#include "base/TempFolder.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/assets/Resources.h"
#include "engine/render/GlContext.h"
#include "engine/render/Shader.h"
#include "engine/scene/Object.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/library/TikoAlbumAtelier.h"
#include "game/library/TikoAlbumDisplay.h"
#include "game/library/TikoHeroCarousel.h"
#include "game/library/TikoRoomWindowBlend.h"
#include "game/library/TikoTurntableGeometry.h"
#include "game/library/TikoTurntablePreview.h"
#include "game/library/TrimmedAssets.h"

namespace tiko {
namespace {

using engine::Vector4;

// The components are compared one by one, so a failure names the one that is off.
void ExpectNear(Vector4 actual, Vector4 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-6f);
  EXPECT_NEAR(actual.y, expected.y, 1e-6f);
  EXPECT_NEAR(actual.z, expected.z, 1e-6f);
  EXPECT_NEAR(actual.w, expected.w, 1e-6f);
}

// A crop is x, y, width and height as shares of the picture. For target 1.25 on aspect 1.6 the
// width is 1.25 / 1.6 = 0.78125, and centring leaves 0.109375 on the left. For target 2 the height
// is 1.6 / 2 = 0.8 with 0.1 left below. A focus at 0.05 would put the left edge below 0, so it
// stops at 0.
TEST(TurntableGeometry, CropsKeepTheFocusInViewAndNeverLeaveThePicture) {
  struct Case {
    float aspect, focusX, target;
    Vector4 crop;
  };
  const Case cases[] = {
      {1.6f, 0.5f, 1.25f, {0.109375f, 0, 0.78125f, 1}},  // narrower: full height
      {1.6f, 0.5f, 2.0f, {0, 0.1f, 1, 0.8f}},            // wider: full width
      {1.6f, 0.05f, 1.25f, {0, 0, 0.78125f, 1}},         // the focus near the edge clamps
      {0, 0.5f, 0.5f, {0.25f, 0, 0.5f, 1}},              // no aspect counts as square
  };
  for (const Case& c : cases) {
    TikoTurntableGeometry geometry;
    geometry.aspect = c.aspect;
    geometry.focusX = c.focusX;
    SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " focus " << c.focusX << " target " << c.target);
    ExpectNear(geometry.Crop(c.target), c.crop);
  }
}

TEST(TurntableGeometry, AbsentKeysGiveASquarePictureFocusedOnItsMiddle) {
  // Only one key is given; the others keep the defaults of the struct, which therefore have to
  // describe a usable picture.
  TikoTurntableGeometry geometry = JsonRead<TikoTurntableGeometry>("{\"labelX\": 0.4}");
  EXPECT_FLOAT_EQ(geometry.labelX, 0.4f);
  EXPECT_FLOAT_EQ(geometry.aspect, 1);
  EXPECT_FLOAT_EQ(geometry.focusX, 0.5f);
  EXPECT_FLOAT_EQ(geometry.focusY, 0.5f);
}

TEST(AlbumAtelier, HeightsFollowTheCardShape) {
  EXPECT_EQ(TikoAlbumAtelier::HeightFor(1.25f), 800);
  // The width is 1000 throughout: 1000 / 0.82 is 1219.5, which comes out as 1220 and is not cut
  // off to 1219.
  EXPECT_EQ(TikoAlbumAtelier::HeightFor(0.82f), 1220);
  EXPECT_EQ(TikoAlbumAtelier::HeightFor(1.0f), 1000);
}

TEST(AlbumAtelier, MaterialsTakeTheFirstKeywordOfEachTable) {
  struct Case {
    const char* name;
    engine::Color base;
    float metallic, gloss;
  };
  // The last two rows share the look for names without a keyword. The lower-case vinyl lands
  // there, so the match depends on case.
  const Case base[] = {
      {"BrightBrass", {0.84f, 0.66f, 0.35f}, 0.85f, 75},    {"ArmBrass", {0.66f, 0.43f, 0.19f}, 0.85f, 55},
      {"Rubber", {0.018f, 0.023f, 0.028f}, 0, 15},          {"Vinyl", {0.018f, 0.027f, 0.035f}, 0.5f, 95},
      {"Groove", {0.048f, 0.058f, 0.068f}, 0.65f, 65},      {"Ivory", {0.82f, 0.77f, 0.65f}, 0, 12},
      {"Black", {0.009f, 0.014f, 0.02f}, 0.15f, 30},        {"Signal", {0.9f, 0.25f, 0.07f}, 0.1f, 40},
      {"LabelArtwork", {0.055f, 0.065f, 0.078f}, 0.8f, 55}, {"vinyl", {0.055f, 0.065f, 0.078f}, 0.8f, 55},
  };
  for (const Case& c : base) {
    TikoAlbumAtelier::Look look = TikoAlbumAtelier::BaseLook(c.name);
    EXPECT_FLOAT_EQ(look.color.r, c.base.r) << c.name;
    EXPECT_FLOAT_EQ(look.color.g, c.base.g) << c.name;
    EXPECT_FLOAT_EQ(look.color.b, c.base.b) << c.name;
    EXPECT_FLOAT_EQ(look.metallic, c.metallic) << c.name;
    EXPECT_FLOAT_EQ(look.gloss, c.gloss) << c.name;
  }
  // The room has a table of its own: Rubber, BrightBrass, Ivory and Signal appear in both tables
  // with different values, so the two must not be merged.
  const Case room[] = {
      {"DarkWood", {0.075f, 0.052f, 0.036f}, 0.02f, 30},
      {"BlackMetal", {0.022f, 0.028f, 0.031f}, 0.65f, 65},
      {"Rubber", {0.009f, 0.012f, 0.014f}, 0, 15},
      {"BrightBrass", {0.49f, 0.3f, 0.112f}, 0.82f, 55},
      {"SpeakerCone", {0.045f, 0.05f, 0.048f}, 0.1f, 24},
      {"Fabric", {0.053f, 0.06f, 0.061f}, 0, 8},
      {"Ivory", {0.72f, 0.67f, 0.54f}, 0, 10},
      {"Signal", {0.87f, 0.255f, 0.06f}, 0.02f, 30},
  };
  for (const Case& c : room) {
    std::optional<TikoAlbumAtelier::Look> look = TikoAlbumAtelier::RoomLook(c.name);
    ASSERT_TRUE(look.has_value()) << c.name;
    EXPECT_FLOAT_EQ(look->color.r, c.base.r) << c.name;
    EXPECT_FLOAT_EQ(look->color.b, c.base.b) << c.name;
    EXPECT_FLOAT_EQ(look->metallic, c.metallic) << c.name;
    EXPECT_FLOAT_EQ(look->gloss, c.gloss) << c.name;
  }
  EXPECT_FLOAT_EQ(TikoAlbumAtelier::RoomLook("DarkWood")->wood, 1);
  EXPECT_FLOAT_EQ(TikoAlbumAtelier::RoomLook("Signal")->emission, 0.8f);
  // An empty result tells the caller that the room table has no entry, although the base table
  // does know Vinyl.
  EXPECT_FALSE(TikoAlbumAtelier::RoomLook("Vinyl").has_value());
}

TEST(AlbumAtelier, LightDirectionsAreUnitOrZero) {
  // With the three axes as arguments the weights can be read off the result: 0.85 of the first,
  // -0.65 of the second and -0.6 of the third, then scaled to length 1.
  engine::Vector3 key = TikoAlbumAtelier::KeyLight({0, 1, 0}, {1, 0, 0}, {0, 0, 1});
  engine::Vector3 expected = engine::Vector3{-0.65f, 0.85f, -0.6f}.Normalized();
  EXPECT_NEAR(key.x, expected.x, 1e-6f);
  EXPECT_NEAR(key.y, expected.y, 1e-6f);
  EXPECT_NEAR(key.z, expected.z, 1e-6f);
  EXPECT_NEAR(TikoAlbumAtelier::FillLight({0, 1, 0}, {1, 0, 0}, {0, 0, 1}).Magnitude(), 1, 1e-6f);
  // Zero directions must give a zero vector; dividing by their length would put NaN into the
  // lighting.
  EXPECT_EQ(TikoAlbumAtelier::KeyLight({}, {}, {}).Magnitude(), 0);
  EXPECT_EQ(TikoAlbumAtelier::FillLight({}, {}, {}).Magnitude(), 0);
}

TEST(RoomWindowBlend, FadesTheOuterRingsToTransparent) {
  // The value fits a smoothstep over an edge 0.065 wide: t = 0.025 / 0.065 = 0.385, and t² × (3 -
  // 2t) = 0.330. In the other direction 0.5 is far from both edges and takes nothing away.
  EXPECT_NEAR(TikoRoomWindowBlend::Fade(0.025f, 0.5f), 0.330f, 0.0005f);
  EXPECT_EQ(TikoRoomWindowBlend::Fade(0, 0), 0);
  EXPECT_EQ(TikoRoomWindowBlend::Fade(1, 1), 0);
  EXPECT_EQ(TikoRoomWindowBlend::Fade(0.5f, 0.5f), 1);
}

// Three cover images under a carousel, as the home hero builds them, on a headless app with the
// fixed step 1/120.
class Presentation : public ::testing::Test {
 protected:
  // The pointers refer to components of the running app and do not own them, so a Hero is of no
  // use after Open or TearDown. The displays stay null until Bind or a test fills them.
  struct Hero {
    TikoHeroCarousel* carousel = nullptr;
    std::array<engine::RawImage*, 3> images{};
    std::array<engine::AspectRatioFitter*, 3> frames{};
    std::array<TikoAlbumDisplay*, 3> displays{};
  };

  void SetUp() override { Open(engine::Resources::FolderBesideProgram().value().string()); }
  void TearDown() override {
    app.reset();
    ResetPool();
  }
  // A test may call this again to start over with other assets. The old app goes first, then the
  // static pool, so that the new app does not meet studios of the old one.
  void Open(const std::string& assets) {
    app.reset();
    ResetPool();
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoTests", "Presentation", "Presentation test"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/120", "--window", "540x960", "--assets-dir",
                                      assets, "--data-dir", folder.Path()}));
    app->Start();
    Frame();
  }
  static void ResetPool() {
    // These are static members that outlive an app; without the reset a test would start with the
    // studios, room and backdrop of the one before.
    TikoAlbumDisplay::studios.clear();
    TikoAlbumDisplay::RoomVariant = "studio";
    TikoAlbumDisplay::roomBackdrop.reset();
  }
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) app->RunFrame();
  }
  // Runs until the frame about to run starts at that many steps of the clock.
  void RunToFrame(std::int64_t frame) {
    while (engine::Time::FrameCount() < frame) Frame();
  }

  static std::shared_ptr<engine::Texture2D> Solid(engine::Color32 color) {
    auto texture = std::make_shared<engine::Texture2D>(4, 4);
    // The sixteen pixels fill the 4 × 4 texture exactly.
    std::vector<engine::Color32> pixels(16, color);
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
  }

  // The tree is canvas, carousel, then for each card a frame holding the artwork. The raw image
  // sits on the artwork, the aspect fitter on its parent, and the artwork's 500 × 400 gives a card
  // shape of 1.25.
  Hero MakeHero() {
    Hero hero;
    engine::Object* canvas = engine::Object::Create("Canvas");
    canvas->AddComponent<engine::Canvas>();
    engine::Object* strip = engine::Object::Create("Hero carousel", canvas);
    engine::RectTransform::Of(*strip)->SetSizeDelta({1000, 400});
    hero.carousel = strip->AddComponent<TikoHeroCarousel>();
    for (int i = 0; i < 3; ++i) {
      engine::Object* frame = engine::Object::Create("Cover frame " + std::to_string(i), strip);
      engine::RectTransform::Of(*frame);
      hero.frames[static_cast<std::size_t>(i)] = frame->AddComponent<engine::AspectRatioFitter>();
      engine::Object* art = engine::Object::Create("Cover artwork", frame);
      engine::RectTransform::Of(*art)->SetSizeDelta({500, 400});
      hero.images[static_cast<std::size_t>(i)] = art->AddComponent<engine::RawImage>();
    }
    return hero;
  }
  // All three cards get the same cover; the last argument marks the one at index 1 as the middle
  // card, which is drawn on another schedule than the sides.
  void Bind(Hero& hero, bool reduced) {
    for (std::size_t i = 0; i < 3; ++i)
      hero.displays[i] = TikoAlbumDisplay::Bind(*hero.images[i], cover, reduced, i == 1);
  }
  // Bind must have run before, since the displays are read without a null check.
  static std::array<int, 3> FramesOf(const Hero& hero) {
    return {hero.displays[0]->Frames(), hero.displays[1]->Frames(), hero.displays[2]->Frames()};
  }

  // Declared before the app, so the folder is destroyed after it and the data directory exists as
  // long as the app runs.
  TempFolder folder;
  std::unique_ptr<engine::App> app;
  std::shared_ptr<engine::Texture2D> cover = Solid({200, 40, 40});
};

TEST_F(Presentation, ApplySetsLabelAndSleeveWithYFromTheBottom) {
  TikoTurntableGeometry geometry = JsonRead<TikoTurntableGeometry>(
      R"({"labelX":0.4,"labelY":0.7,"labelRx":0.06,"labelRy":0.04,"tlX":0.7,"tlY":0.25,"trX":0.9,"trY":0.3,)"
      R"("brX":0.92,"brY":0.72,"blX":0.72,"blY":0.69})");
  engine::Material material(engine::Resources::LoadShader("Tiko/Presentation/TurntableComposite"));
  geometry.Apply(material);
  // The geometry counts y from the top and the shader from the bottom, so 0.7 becomes 0.3 while
  // the two radii stay as they are. The sleeve's corners are packed in pairs: top left and top
  // right in A, bottom right and bottom left in B.
  ExpectNear(material.GetVector("_Label"), {0.4f, 0.3f, 0.06f, 0.04f});
  ExpectNear(material.GetVector("_SleeveA"), {0.7f, 0.75f, 0.9f, 0.7f});
  ExpectNear(material.GetVector("_SleeveB"), {0.92f, 0.28f, 0.72f, 0.31f});
}

TEST_F(Presentation, TheWindowBlendTurnsTheQuadIntoAFeatheredGrid) {
  Hero hero = MakeHero();
  engine::RawImage& image = *hero.images[1];
  image.Owner().AddComponent<TikoRoomWindowBlend>();
  const engine::VertexHelper& mesh = image.Mesh();
  // Six by six points make 36 vertices, and their five by five cells take 6 indices each, 150 in
  // all.
  ASSERT_EQ(mesh.CurrentVertCount(), 36);
  EXPECT_EQ(mesh.CurrentIndexCount(), 150);
  EXPECT_EQ(mesh.Vertices()[0].color.a, 0);
  EXPECT_EQ(mesh.Vertices()[35].color.a, 0);
  // Row 3, column 3 is the inner corner of the feather: full opacity begins there, and its u of
  // 0.935 lies 0.065 from the edge.
  EXPECT_EQ(mesh.Vertices()[6 * 3 + 3].color.a, 255);
  EXPECT_NEAR(mesh.Vertices()[6 * 3 + 3].uv0.x, 0.935f, 1e-5f);
}

TEST_F(Presentation, ThePreviewPictureIsAtLeast64PixelsASide) {
  Hero hero = MakeHero();
  auto* preview = hero.images[0]->Owner().AddComponent<TikoTurntablePreview>();
  preview->Size(10, 10);
  Frame();
  ASSERT_NE(preview->Target(), nullptr);
  EXPECT_EQ(preview->Target()->Width(), 64);
  EXPECT_EQ(preview->Target()->Height(), 64);
  // The preview puts its picture on the raw image of its own object, so the caller has nothing to
  // assign.
  EXPECT_EQ(hero.images[0]->GetTexture(), preview->Target());
}

TEST_F(Presentation, TheMiddleCardDrawsThirtyTimesASecondAndIdleSidesOnlyWhileTheCarouselMoves) {
  Hero hero = MakeHero();
  Bind(hero, false);
  EXPECT_EQ(TikoAlbumDisplay::StudioCount(), 3);
  for (TikoAlbumDisplay* display : hero.displays) {
    EXPECT_TRUE(display->IsRoom());
    EXPECT_EQ(display->AuthoredLayers(), 1);
    EXPECT_EQ(display->LoadedVariant(), "studio");
    EXPECT_NE(display->Studio()->Owner().GetComponent<TikoAlbumAtelier>(), nullptr);
    EXPECT_TRUE(display->Owner().GetComponent<TikoRoomWindowBlend>()->Enabled());
  }
  // The backdrop is the middle card's own texture and not a copy, so it changes with each drawing
  // of that card.
  EXPECT_EQ(TikoAlbumDisplay::RoomBackdrop(), hero.displays[1]->RenderedTexture());
  // A tenth of a second lets the first drawings of all three cards pass, so the counts below show
  // the steady schedule alone.
  Frame(12);
  std::array<int, 3> before = FramesOf(hero);
  Frame(120);
  std::array<int, 3> after = FramesOf(hero);
  // 120 frames of 1/120 s are one second; the tolerance of 1 covers where in its interval the
  // count starts.
  EXPECT_NEAR(after[1] - before[1], 30, 1);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[2]);
  hero.carousel->Drag(40);  // a finger holds the cards away from rest
  // The drag is never released, so the carousel stays in motion and the side cards draw at the
  // middle card's rate for the whole second.
  ASSERT_TRUE(hero.carousel->InMotion());
  Frame(120);
  std::array<int, 3> moving = FramesOf(hero);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(moving[i] - after[i], 30, 1) << i;
  EXPECT_TRUE(TikoAlbumDisplay::IsRendering());
  // The total covers all studios in the pool, which here are just these three.
  EXPECT_EQ(TikoAlbumDisplay::RenderedFrames(), moving[0] + moving[1] + moving[2]);
}

TEST_F(Presentation, ReducedEffectsDrawOnlyWhenSomethingChangedAndHoldTheRecordStill) {
  Hero hero = MakeHero();
  // The carousel is set moving before Bind to show that with reduced effects even motion does not
  // cause drawings.
  hero.carousel->Drag(40);
  Bind(hero, true);
  Frame(60);
  std::array<int, 3> still = FramesOf(hero);
  EXPECT_EQ(still, (std::array<int, 3>{1, 1, 1}));
  EXPECT_EQ(hero.displays[1]->RecordAngle(), 0);
  // New artwork is a change to this one studio and is worth one more drawing, after which it rests
  // again.
  hero.displays[1]->Studio()->SetArtwork(Solid({10, 200, 10}));
  Frame(30);
  EXPECT_EQ(hero.displays[1]->Frames(), 2);
  EXPECT_EQ(hero.displays[1]->RecordAngle(), 0);
}

TEST_F(Presentation, ASwipeHandsEachPictureOnWithItsCoverAndDrawsOnlyTheNewCard) {
  Hero hero = MakeHero();
  std::vector<std::shared_ptr<engine::Texture>> songs;
  // Five songs are enough for first values from 0 to 2, since show reads up to first + 2.
  for (std::uint8_t shade : {20, 60, 100, 140, 180}) songs.push_back(Solid({shade, 40, 40}));
  auto show = [&](std::size_t first) {  // the cards show songs first, first + 1 and first + 2
    std::array<std::shared_ptr<engine::Texture>, 3> covers{songs[first], songs[first + 1], songs[first + 2]};
    // The studios have to move to the images that now show their covers before Bind runs. Bind
    // then finds two cards already right and draws just the third; in the other order each card
    // would meet a new cover.
    TikoAlbumDisplay::FollowCovers(hero.images, covers);
    for (std::size_t i = 0; i < 3; ++i)
      hero.displays[i] = TikoAlbumDisplay::Bind(*hero.images[i], covers[i], true, i == 1);
  };
  show(1);
  Frame(4);
  // Going from 1 to 2 keeps songs 2 and 3 and draws song 4. Going back to 1 draws song 1 again,
  // because its studio was handed to song 4.
  for (std::size_t first : {2, 1, 0, 1}) {  // on to the next song, back, back again, on again
    int drawn = TikoAlbumDisplay::RenderedFrames();
    show(first);
    // The count is read before any frame has run, so the new card is drawn within show itself and
    // never appears with the old picture.
    EXPECT_EQ(TikoAlbumDisplay::RenderedFrames(), drawn + 1) << first;
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(hero.displays[i]->Studio()->Artwork(), songs[first + i]) << first << " " << i;
      EXPECT_EQ(hero.images[i]->GetTexture(), hero.displays[i]->RenderedTexture()) << first << " " << i;
    }
    EXPECT_EQ(TikoAlbumDisplay::RoomBackdrop(), hero.displays[1]->RenderedTexture());
    Frame(4);
    EXPECT_EQ(TikoAlbumDisplay::RenderedFrames(), drawn + 1) << "nothing is left to draw later";
  }
  EXPECT_EQ(TikoAlbumDisplay::StudioCount(), 3);
}

TEST_F(Presentation, TheEntranceZoomsInAndTheRecordTurnsTwoHundredDegreesASecond) {
  Hero hero = MakeHero();
  RunToFrame(100);
  Bind(hero, false);  // enters at the start of frame 99
  TikoAlbumAtelier& atelier = *hero.displays[1]->Studio();
  // Frame 99 plus 69 steps of 1/120 s is 0.575 s after the entrance.
  RunToFrame(99 + 69);
  // New artwork forces a drawing in the very next frame, so the zoom is sampled at a known time
  // and not whenever the regular schedule draws.
  atelier.SetArtwork(Solid({1, 2, 3}));
  Frame();  // draws 0.575 s after the entrance
  EXPECT_NEAR(atelier.CompositeMaterial()->GetFloat("_Zoom"), 0.97f, 1e-4f);
  RunToFrame(240);
  atelier.SetArtwork(Solid({4, 5, 6}));
  Frame();  // draws at 2 s
  // 200 degrees a second for 2 s make 400, or 40 after a full turn. The angle follows the app's
  // clock: counted from the entrance at 0.825 s it would be 235.
  EXPECT_NEAR(hero.displays[1]->RecordAngle(), 40, 1e-3f);
  EXPECT_FLOAT_EQ(atelier.CompositeMaterial()->GetFloat("_Zoom"), 1);
}

TEST_F(Presentation, WithoutTheCompositeShaderTheRoomIsThreeDAndTurnsItsRecord) {
  // The app is opened a second time, now on assets that lack this one shader; the set-up had
  // started it with the full set.
  test::TrimmedAssets assets({"Tiko/Presentation/TurntableComposite.glsl"});
  Open(assets.Root());
  Hero hero = MakeHero();
  LogCapture log;
  Bind(hero, false);
  EXPECT_TRUE(log.Contains("ZELM turntable shader missing; using the 3D room."));
  TikoAlbumDisplay& middle = *hero.displays[1];
  TikoAlbumAtelier& atelier = *middle.Studio();
  EXPECT_TRUE(middle.IsRoom());
  // No picture layer is loaded in this mode; the room consists of real meshes with lights, which
  // the next two checks confirm.
  EXPECT_EQ(middle.AuthoredLayers(), 0);
  EXPECT_GT(middle.AuthoredMeshCount(), 5);
  EXPECT_TRUE(middle.HasAuthoredLighting());
  EXPECT_EQ(atelier.Rig()->Name(), "Authored ZELM listening room");
  // A single bit in the mask limits the camera to one layer, so the rest of the scene stays out of
  // the picture.
  EXPECT_EQ(atelier.StudioCamera()->cullingMask, 1u << 29);
  // Label and sleeve both show the cover; the last of them is the cover material.
  int artwork = 0;
  for (const auto& material : atelier.Materials())
    if (material->GetFloat("_Artwork") > 0.5f) {
      ++artwork;
      // Both materials must share the very texture passed to Bind, not a copy of it.
      EXPECT_EQ(material->MainTexture(), cover);
      EXPECT_EQ(material->GetFloat("_UseBaked"), 1);
    }
  EXPECT_EQ(artwork, 2);
  EXPECT_EQ(atelier.CoverMaterial()->MainTexture(), cover);
  RunToFrame(54);
  atelier.SetArtwork(Solid({9, 9, 9}));
  Frame();  // draws at 0.45 s
  // 0.45 s at 200 degrees a second is 90. The absolute value leaves open which way the 3D record
  // turns.
  EXPECT_NEAR(std::abs(middle.RecordAngle()), 90, 0.05f);
}

TEST_F(Presentation, AStillPreviewSitsAtTwentyFiveDegreesAndRedrawsOnlyAfterAChangeOrALostContext) {
  Hero hero = MakeHero();
  auto* preview = hero.images[0]->Owner().AddComponent<TikoTurntablePreview>();
  preview->Size(400, 320);
  preview->Spin(false);
  preview->Show("club", cover);
  Frame(10);
  // Size, Spin and Show all fall before the first frame and lead to a single drawing, not one for
  // each call.
  EXPECT_EQ(preview->Frames(), 1);
  EXPECT_EQ(preview->Loaded(), "club");
  EXPECT_FLOAT_EQ(preview->CompositeMaterial()->GetFloat("_Angle"), 25);
  // The same room with the same cover is no change, so repeating the call costs nothing.
  preview->Show("club", cover);
  Frame(10);
  EXPECT_EQ(preview->Frames(), 1);
  // A new generation stands for a lost graphics context: the target's contents are gone, so even a
  // still preview has to be drawn again.
  engine::GlContext::BeginGeneration();
  Frame();
  EXPECT_EQ(preview->Frames(), 2);
  EXPECT_TRUE(preview->Target()->IsCreated());
  preview->Show("studio", cover);
  Frame();
  EXPECT_EQ(preview->Frames(), 3);
  EXPECT_EQ(preview->Loaded(), "studio");
}

TEST_F(Presentation, ASpinningPreviewTurnsAboutThirtyTimesASecond) {
  Hero hero = MakeHero();
  auto* preview = hero.images[0]->Owner().AddComponent<TikoTurntablePreview>();
  preview->Show("dach", cover);
  // Two frames take the loading and the first drawing out of the count.
  Frame(2);
  int before = preview->Frames();
  Frame(120);
  EXPECT_NEAR(preview->Frames() - before, 30, 1);
  // Size was never called, so this is the default width.
  EXPECT_EQ(preview->Target()->Width(), 1280);
}

TEST_F(Presentation, UnknownOrUnsafeRoomsShowTheStudioWithAWarning) {
  Hero hero = MakeHero();
  Bind(hero, false);
  TikoAlbumDisplay::SetRoomVariant("club");
  // The change reaches displays that are already bound at once, without a frame in between.
  EXPECT_EQ(hero.displays[1]->LoadedVariant(), "club");
  for (const std::string room : {"nope", "../x"}) {
    // A new capture in each round keeps the first room's warning from satisfying the check for the
    // second.
    LogCapture log;
    TikoAlbumDisplay::SetRoomVariant(room);
    // A name with a path in it ends the same way as an unknown one: the studio is shown, and the
    // warning carries the name as it was asked for.
    EXPECT_EQ(hero.displays[1]->LoadedVariant(), "studio") << room;
    EXPECT_TRUE(log.Contains("ZELM turntable scene missing: " + room)) << room;
  }
  TikoAlbumDisplay::SetRoomVariant("");
  EXPECT_EQ(TikoAlbumDisplay::RoomVariant, "studio");
}

}  // namespace
}  // namespace tiko

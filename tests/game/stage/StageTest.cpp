/*
 * Checks the stage's placement, touch lanes, mesh makers, hit effects and shaders against numbers
 * worked out by hand. The fixture starts a headless app and gives a stage its camera, but leaves
 * the stage unbuilt. Tests that need a placement set a screen size first and then call
 * PlaceCamera, which takes the size and aspect from there. The impact tests build the impact layer
 * on top and pass their own times to it, so the results hang on those times and not on the app's
 * clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/Errors.h"
#include "base/TempFolder.h"
#include "core/motion/TikoMissedCardPath.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/scene/Object.h"
#include "game/stage/TikoStage.h"

namespace tiko::test {
namespace {

class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto assets = engine::Resources::FolderBesideProgram();
    ASSERT_TRUE(assets.has_value());
    app = std::make_unique<engine::App>(
        engine::AppIdentity{"TikoTests", "Stage", "Stage test"},
        engine::LaunchOptions::Parse({"--headless", "--fixed-step", "1/60", "--window", "270x480", "--assets-dir",
                                      assets->string(), "--data-dir", folder.Path()}));
    app->Start();
    engine::Object* eye = engine::Object::Create("Main Camera");
    camera = eye->AddComponent<engine::Camera>();
    camera->isMain = true;
    stage = engine::Object::Create("Stage")->AddComponent<TikoStage>();
    stage->view = camera;
  }

  // Sets the size in both places that hold it: the graphics state for pixel sizes and the camera
  // for its aspect. A test that changed just one would place the stage for a mixed screen.
  void Screen(int width, int height) {
    engine::Graphics::SetScreenSize(width, height);
    camera->ResetAspect();
    camera->SetAspect(static_cast<float>(width) / static_cast<float>(height));
  }

  // Declared before the app, so it is destroyed after it: the app's data directory lies in this
  // folder and must outlast it.
  TempFolder folder;
  std::unique_ptr<engine::App> app;
  engine::Camera* camera = nullptr;
  TikoStage* stage = nullptr;
};

TEST_F(StageTest, PortraitAndLandscapePlacement) {
  struct Case {
    int width, height;
    // Half the view's width at the strike line, in world units. The board is 5.2 wide, so its half
    // of 2.6 is divided by the share of the screen it fills: 2.6 / 0.94 = 2.7659 in portrait, and
    // 2.6 / (0.6 × 1080 / 1920) = 2.6 / 0.3375 = 7.7037 in landscape.
    float halfWidth;
  } cases[] = {{1080, 1920, 2.7659f}, {1920, 1080, 7.7037f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Screen(c.width, c.height);
    stage->PlaceCamera();
    float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
    float y = stage->cameraBasePosition.y;
    float depth = (y - 0.269f) * 0.42261827f + 10.875693f;
    // The tangent of half the field of view gives the half height at distance 1; times aspect and
    // depth it becomes the half width at that depth.
    EXPECT_NEAR(std::tan(stage->cameraBaseFov * 0.5f * 3.14159265f / 180) * aspect * depth, c.halfWidth, 1e-3f);
    EXPECT_NEAR(stage->HitY(), 0.36f, 1e-3f);
    EXPECT_GE(stage->Travel, 8.0f);
    // This bound is about 11.52 and so stricter than the 8 above. It also limits the recovery time
    // below to about 3.02 / 6.583 = 0.459 s.
    EXPECT_GE(stage->Travel, 6.5833335f * 1.75f - 1e-4f);
    EXPECT_NEAR(stage->RecoverySeconds(), std::max(0.32, 3.02 / (stage->Travel / 1.75)), 1e-9);
    // The strike points sit on the board: 94 % of the width in portrait, a third in landscape.
    float span = stage->StrikeScreenPoint(3).x - stage->StrikeScreenPoint(0).x;
    // Strike points 0 and 3 lie three lane widths of 1.3 apart, so the span is scaled up to the
    // full 5.2 of four lanes. Expected are 1015.2 pixels in portrait (0.94 × 1080) and 648 in
    // landscape (0.6 × 1080).
    EXPECT_NEAR(span / (3 * 1.3f) * 5.2f, std::min(0.94f * c.width, 0.6f * c.height), 2.0f);
  }
  EXPECT_GT(stage->cameraBasePosition.y, 0);
}

// The time is 3.02 units of depth divided by the card speed, travel / 1.75 s. For 11.52 that is
// 3.02 / 6.583 = 0.4588 s; for 40 it would be 0.132 s, so the lower limit of 0.32 s takes over.
TEST_F(StageTest, RecoveryIsTheTimeACardPassesItsDepth) {
  EXPECT_DOUBLE_EQ(stage->RecoverySeconds(), 0.34) << "no travel before the first placement";
  stage->Travel = 11.52f;
  EXPECT_NEAR(stage->RecoverySeconds(), 0.4588, 5e-5);
  stage->Travel = 40;
  EXPECT_DOUBLE_EQ(stage->RecoverySeconds(), 0.32) << "never below 0.32 s";
  stage->Travel = 0;
  EXPECT_DOUBLE_EQ(stage->RecoverySeconds(), 0.34);
}

TEST(Stage, RecoveryWindow) {
  TikoStage stage;
  // Before the first placement there is no travel: the session's own late window.
  EXPECT_EQ(stage.RecoverySeconds(), TikoStage::DefaultLateGood);
  stage.Travel = 11.520833f;
  EXPECT_NEAR(stage.RecoverySeconds(), 0.4588, 1e-4);
  // With no approach time there is no speed to divide by, so the default window applies here as it
  // does without travel.
  stage.ApproachSeconds = 0;
  EXPECT_EQ(stage.RecoverySeconds(), TikoStage::DefaultLateGood);
}

TEST_F(StageTest, RepeatedOrEmptyPlacementChangesNothing) {
  Screen(1080, 1920);
  stage->PlaceCamera();
  float travel = stage->Travel, fov = stage->cameraBaseFov;
  engine::Vector3 position = camera->Owner().Position();
  // The camera is moved away by hand, so that a second placement with the same screen would show
  // itself by moving it back.
  camera->Owner().SetPosition({1, 2, 3});
  stage->PlaceCamera();
  EXPECT_EQ(camera->Owner().Position(), (engine::Vector3{1, 2, 3})) << "unchanged inputs: no new placement";
  // A screen of 0 × 0 makes the aspect 0 / 0, which is NaN. The placement has to stop before using
  // it, or travel and field of view would become NaN as well.
  Screen(0, 0);
  stage->PlaceCamera();
  EXPECT_EQ(stage->Travel, travel);
  EXPECT_EQ(stage->cameraBaseFov, fov);
  EXPECT_FALSE(std::isnan(stage->cameraBasePosition.y));
  (void)position;
}

TEST_F(StageTest, LanesUnderTouches) {
  Screen(1080, 1920);
  float board = stage->BoardPixels();
  EXPECT_FLOAT_EQ(board, 0.94f * 1080);
  // The board is 1015.2 pixels wide and centred, so it starts at 32.4. A touch may miss its side
  // by 3 % of the width (30.5 pixels) and still count for the outer lane, but not by 4 % (40.6
  // pixels). Inside, the lane is the whole part of four times the share: 0.3 gives 1.2 and so lane
  // 1, 0.6 gives 2.4 and so lane 2.
  float left = (1080 - board) / 2;
  struct Case {
    float x, y;
    int lane;
  } cases[] = {{540, 1920 * 0.6f, -1},
               {540, -1, -1},
               {left + 1, 100, 0},
               {left - 0.03f * board, 100, 0},
               {left - 0.04f * board, 100, -1},
               {left + board * 0.3f, 100, 1},
               {left + board * 0.6f, 100, 2},
               {left + board + 0.03f * board, 100, 3},
               {left + board + 0.04f * board, 100, -1}};
  for (const Case& c : cases) EXPECT_EQ(stage->LaneAt(c.x, c.y), c.lane) << c.x << ", " << c.y;
}

// The last case takes seed and index at the top of the 32-bit range. The expected values are fixed
// numbers, so a change to the hash shows up here even if it still looks random.
TEST(StageMaths, HashAgainstIndependentValues) {
  struct Case {
    std::uint32_t seed, index;
    double value;
  } cases[] = {{0, 0, 0.0},
               {7919, 5, 0.1586791967558382},
               {112729, 11, 0.647245982125162},
               {4294967295u, 4294967295u, 0.5809927929039475}};
  for (const Case& c : cases) EXPECT_NEAR(TikoStage::Hash(c.seed, c.index), c.value, 1e-6) << c.seed;
}

TEST(StageMaths, MeshMakers) {
  EXPECT_EQ(TikoStage::Quad()->VertexCount(), 4);
  EXPECT_EQ(TikoStage::RoundedPlane()->VertexCount(), 37);
  // 108 indices are 36 triangles, which with 37 vertices fits a fan of 36 rim points round one
  // centre.
  EXPECT_EQ(TikoStage::RoundedPlane()->GetTriangles(0).size(), 108u);
  EXPECT_EQ(TikoStage::Icon(1)->VertexCount(), 8);
  EXPECT_EQ(TikoStage::Icon(2)->VertexCount(), 7);
  EXPECT_EQ(TikoStage::Icon(3)->VertexCount(), 10);
  // An unknown icon number gives a mesh without vertices, not a null pointer: the result is used
  // here without a check.
  EXPECT_EQ(TikoStage::Icon(9)->VertexCount(), 0);
  // The up arrow points away from the player: its tip (0.29, 0) becomes (0, 0.29).
  auto up = TikoStage::VerticalIcon(true);
  EXPECT_NEAR(up->GetBounds().Max().z, 0.29f, 1e-5f);
  auto down = TikoStage::VerticalIcon(false);
  EXPECT_NEAR(down->GetBounds().Min().z, -0.29f, 1e-5f);
}

// Down to -1.35 the path leaves z as it is. Below that a card still moves on, but however far
// behind it is, it stops between -3.30 and ExitZ.
TEST(StageMaths, DepartingPath) {
  EXPECT_FLOAT_EQ(TikoMissedCardPath::DepartingZ(-1.35f), -1.35f);
  EXPECT_FLOAT_EQ(TikoMissedCardPath::DepartingZ(4), 4);
  EXPECT_GE(TikoMissedCardPath::DepartingZ(-100), TikoMissedCardPath::ExitZ);
  EXPECT_LT(TikoMissedCardPath::DepartingZ(-100), -3.30f);
  EXPECT_LT(TikoMissedCardPath::DepartingZ(-2), -1.35f);
}

class ImpactTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    Screen(270, 480);
    stage->PlaceCamera();
    stage->BuildImpactLayer();
  }
  // Copies just the part of the vertex buffer in use, four vertices to a quad; what lies behind it
  // may be left from an earlier frame.
  std::vector<engine::Vector3> Quads() const {
    return {stage->impactVertices.begin(), stage->impactVertices.begin() + stage->ImpactQuads() * 4};
  }
};

TEST_F(ImpactTest, SameImpactsGiveTheSameQuadsAndATimeJumpFreesThem) {
  stage->QueueImpact(1, 0, 2, 1);
  // QueueImpact takes no time. The first render after it starts the impact, here at 10.0, and the
  // next one draws it at an age of 0.1 s.
  stage->RenderImpacts(10.0);
  stage->RenderImpacts(10.1);
  auto first = Quads();
  EXPECT_GT(first.size(), 0u);
  stage->RenderImpacts(10.1);
  EXPECT_EQ(Quads(), first);
  EXPECT_EQ(stage->ImpactsLive, 1);
  // Going back in time, as a restarted song does, must drop the live impacts, whose ages would
  // otherwise be negative.
  stage->RenderImpacts(9.0);
  EXPECT_EQ(stage->ImpactsLive, 0);
  EXPECT_EQ(stage->ImpactQuadsDrawn, 0);
}

TEST_F(ImpactTest, CapsOfQueueRingAndQuads) {
  for (int i = 0; i < 12; ++i) stage->QueueImpact(i % 4, 0, 2, 0);
  EXPECT_EQ(stage->impactQueued, 8);
  // Lane 7 does not exist and the queue is full as well, so the count has to stay at 8.
  stage->QueueImpact(7, 0, 0, 0);
  EXPECT_EQ(stage->impactQueued, 8);
  stage->RenderImpacts(1.0);
  // Together with the first render, 5 × 8 = 40 impacts start within 4 ms. The ring keeps 28 of
  // them, which it can reach only if each render empties the queue of eight.
  for (int frame = 0; frame < 4; ++frame) {
    for (int i = 0; i < 8; ++i) stage->QueueImpact(i % 4, 0, 2, 0);
    stage->RenderImpacts(1.0 + 0.001 * (frame + 1));
  }
  EXPECT_EQ(stage->ImpactsLive, 28);
  EXPECT_LE(stage->ImpactQuadsDrawn, 768);
}

TEST_F(ImpactTest, FlareLastsQuarterSecondAndReducedEffectsDrawNothing) {
  auto flares = [&] {
    int n = 0;
    // The z of a quad's texture coordinate holds its kind, and 3 marks a flare. Looking at the
    // first of the four vertices counts each quad once.
    for (int q = 0; q < stage->ImpactQuads(); ++q) n += stage->impactUvs[static_cast<std::size_t>(q) * 4].z == 3;
    return n;
  };
  stage->QueueImpact(0, 0, 2, 0);
  stage->RenderImpacts(5.0);
  EXPECT_EQ(flares(), 1);
  stage->RenderImpacts(5.27);
  EXPECT_EQ(flares(), 0);
  stage->QueueImpact(0, 1, 2, 0);  // a start never flares
  stage->RenderImpacts(6.0);
  EXPECT_EQ(flares(), 0);
  stage->ReducedEffects = true;
  stage->QueueImpact(0, 0, 2, 0);
  stage->RenderImpacts(7.0);
  EXPECT_EQ(stage->ImpactQuadsDrawn, 0);
}

TEST_F(ImpactTest, TickVariantsOfEveryLook) {
  // (look, quads of a fresh tick): wave one ring, breath three motes, nova four sparks, melt three
  // drops, arc one bolt of six segments plus its tip and the base glow.
  struct Case {
    int style;
    int quads;
  } cases[] = {{0, 3}, {1, 1}, {2, 4}, {3, 3}, {4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    stage->hitStyle.Style = c.style;
    // The time goes back from 20.02 to 20.0 between two cases, so the old look's quads are cleared
    // first and cannot enter the next count.
    stage->ClearImpacts();
    stage->QueueImpact(2, 2, 1, 0);
    stage->RenderImpacts(20.0);
    // The render before this one starts the tick; this one draws it 20 ms old, while all its parts
    // are still visible.
    stage->RenderImpacts(20.02);
    EXPECT_EQ(stage->ImpactQuadsDrawn, c.quads);
  }
}

}  // namespace
}  // namespace tiko::test

namespace tiko::test {
namespace {

TEST_F(StageTest, StageShadersCompile) {
  for (const char* name :
       {"Tiko/Surface", "Tiko/SurfaceExit", "Tiko/HitBurst", "Tiko/HoldRibbon", "Tiko/GestureTrail", "Tiko/HoldAura",
        "Tiko/Glyph", "Tiko/Track", "Tiko/PadLight", "Tiko/ChordBridge", "Tiko/Backdrop", "Tiko/ImpactSpark",
        "Tiko/StudioWorldGlow", "Tiko/MissCeramic", "Tiko/Failure"}) {
    SCOPED_TRACE(name);
    auto shader = engine::Resources::LoadShader(name);
    ASSERT_TRUE(shader);
    EXPECT_TRUE(shader->Prepare());
    // The instanced form is prepared separately, so a shader can compile in its plain form and
    // still fail here.
    if (shader->SupportsInstancing()) {
      EXPECT_TRUE(shader->PrepareInstanced() != nullptr);
    }
  }
}

}  // namespace
}  // namespace tiko::test

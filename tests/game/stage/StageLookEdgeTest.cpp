// The stage look's edge cases on the built stage, read from globals, stored lights and styles:
// studio backs by screen shape, theme bars, combo strengths, the completion light, reduced lights,
// cosmetic previews and the artwork blend.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/session/RhythmSession.h"
#include "engine/assets/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "game/stage/StageIds.h"
#include "game/stage/StageTestApp.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

// Most looks take effect when the stage method is called, so these tests read the result straight
// away. Only the chorus and finale test needs to render.
class StageLookEdgeTest : public StageTestApp {
 protected:
  void SetUp() override {
    Open("StageLookEdge", 270, 480);
    stage->EndPresentation();
  }
  void TearDown() override { app.reset(); }

  static std::shared_ptr<engine::Texture> Global(const char* name) {
    return engine::Shader::Globals().GetTexture(engine::PropertyId(name));
  }
  // The fallback of -1 keeps a global that was not set apart from one that was set to 0.
  static float GlobalFloat(int id) { return engine::Shader::Globals().GetFloat(id, -1); }
};

TEST_F(StageLookEdgeTest, TheStudioBackFollowsTheScreenShape) {
  // The two middle rows enclose the switch: 1190/1920 is about 0.6198 and still takes the tall
  // picture, 1191/1920 is about 0.6203 and takes the wide one.
  struct Case {
    int width, height;
    const char* back;
  } cases[] = {{1080, 1920, "Tiko/MenuStudio/studio-tall"},
               {1190, 1920, "Tiko/MenuStudio/studio-tall"},
               {1191, 1920, "Tiko/MenuStudio/studio-wide"},
               {1920, 1080, "Tiko/MenuStudio/studio-wide"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The size must be set first, because RefreshStudioBack chooses the picture from it.
    engine::Graphics::SetScreenSize(c.width, c.height);
    stage->RefreshStudioBack();
    // This compares pointers, so it relies on LoadTexture handing out one shared texture per path.
    EXPECT_EQ(Global("_TikoStudioBack"), engine::Resources::LoadTexture(c.back));
  }
  stage->SetTheme("amber");
  EXPECT_EQ(engine::Shader::Globals().GetFloat(engine::PropertyId("_TikoStudioMix"), -1), 1.0f);
  stage->SetTheme("night");
  EXPECT_EQ(engine::Shader::Globals().GetFloat(engine::PropertyId("_TikoStudioMix"), -1), 0.0f);
}

TEST_F(StageLookEdgeTest, ThemesFromLevelFifteenRaiseBarsOnTheirStrips) {
  stage->SetTheme("emerald");  // level 10
  // Vertex counts are compared with one another rather than with fixed numbers, so the test holds
  // if the shared strip geometry changes.
  int flat = stage->WorldLightVertices();
  stage->SetTheme("arena");  // level 15
  int raised = stage->WorldLightVertices();
  EXPECT_GT(raised, flat);
  stage->SetTheme("legacy");  // level 50
  // An equal count shows that a higher level adds no further bars.
  EXPECT_EQ(stage->WorldLightVertices(), raised);
}

TEST_F(StageLookEdgeTest, ComboBurstStrengthByMilestone) {
  // A milestone between two steps takes the lower one: 49 still gives 0.56. The steps begin at 25
  // and reach full strength at 200.
  struct Case {
    int milestone;
    float strength;
  } cases[] = {{24, 0}, {25, 0.56f}, {49, 0.56f}, {50, 0.72f}, {100, 0.88f}, {200, 1}, {1000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.milestone);
    // Clears the strength of the case before. Otherwise 49 could pass on the 0.56 left behind by
    // 25, even if its own call did nothing.
    stage->ResetComboMoments();
    stage->ComboBurst(2.0, c.milestone);
    EXPECT_FLOAT_EQ(stage->comboWaveStrength, c.strength);
  }
  stage->ResetComboMoments();
  stage->ReducedEffects = true;
  stage->ComboBurst(2.0, 100);
  EXPECT_EQ(stage->comboWaveStrength, 0) << "no waves with reduced effects";
  stage->ReducedEffects = false;
}

TEST_F(StageLookEdgeTest, CompletionLightFallsToNothingOverTheLastSixth) {
  struct Case {
    // The light is 0.75 * exp(-2.5 * progress) + 0.15, so it starts at 0.9. From 5/6 on it is also
    // scaled by (1 - progress) * 6: at 11/12 that factor is 0.5, giving about 0.113, and at 1 it
    // is 0.
    float progress, light;
  } cases[] = {{0, 0.9f},
               {0.5f, 0.75f * std::exp(-1.25f) + 0.15f},
               {5.0f / 6, 0.75f * std::exp(-2.5f * 5 / 6) + 0.15f},
               {11.0f / 12, (0.75f * std::exp(-2.5f * 11 / 12) + 0.15f) * 0.5f},
               {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    stage->CompletionPulse(c.progress);
    EXPECT_NEAR(stage->completionLight, c.light, 1e-5f);
  }
  stage->ReducedEffects = true;
  stage->CompletionPulse(0.3f);
  // A steady value replaces the curve, which would give about 0.504 at this progress.
  EXPECT_FLOAT_EQ(stage->completionLight, 0.14f);
  stage->ReducedEffects = false;
}

TEST_F(StageLookEdgeTest, ReducedEffectsKeepSteadyChorusAndFinaleLights) {
  ChartData chart;
  chart.duration = 10;
  chart.notes = std::vector<NoteData>{};
  RhythmSession session(chart, TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  // One section spans 0 to 10, so the three render times below all lie within the chorus.
  auto sections = std::make_shared<std::vector<SongSection>>(1);
  (*sections)[0].start = 0;
  (*sections)[0].end = 10;
  (*sections)[0].title = "Refrain";
  stage->SetSections(sections);
  stage->ReducedEffects = true;
  stage->Render(session, 1.0);
  ASSERT_TRUE(stage->ChorusActive);
  stage->Render(session, 1.05);  // the lights take the chorus from the next frame on
  EXPECT_FLOAT_EQ(GlobalFloat(ids::Finale), 0.08f) << "the chorus light";
  stage->GoldFinale = true;
  stage->Render(session, 1.1);
  // The chorus section still applies here, so the finale's 0.14 replaces its 0.08 instead of
  // adding up to 0.22.
  EXPECT_FLOAT_EQ(GlobalFloat(ids::Finale), 0.14f) << "the gold-finale light";
  stage->GoldFinale = false;
  stage->ReducedEffects = false;
  stage->SetSections(nullptr);
}

TEST_F(StageLookEdgeTest, AFinishPreviewChangesOnlyTheAccent) {
  TikoProfile profile(folder.Path());
  stage->SetCosmetics(profile, "", false);
  engine::Color accent = stage->CosmeticAccent();
  // These are copies, so the SetCosmetics calls below cannot alter the baseline.
  std::string note = stage->NoteSkin(), pad = stage->PadSkin();
  int look = stage->ExitStyle();
  stage->SetCosmetics(profile, "finish:ember", false);
  EXPECT_NE(stage->CosmeticAccent(), accent);
  EXPECT_EQ(stage->NoteSkin(), note);
  EXPECT_EQ(stage->PadSkin(), pad);
  EXPECT_EQ(stage->ExitStyle(), look);
  // The ember preview is still on at this point. An unknown item must bring back the profile's own
  // accent, not leave ember's in place.
  stage->SetCosmetics(profile, "finish:no-such-item", false);
  EXPECT_EQ(stage->CosmeticAccent(), accent) << "a preview that names no item changes nothing";
  EXPECT_EQ(stage->NoteSkin(), note);
}

TEST_F(StageLookEdgeTest, ABlendToOneSwapsTheBackdrop) {
  auto next = engine::Resources::LoadTexture("Tiko/Covers/ketra-lom");
  // A cover that failed to load would be null and make the texture comparisons below meaningless.
  ASSERT_TRUE(next);
  stage->BeginArtworkBlend(next, "#E9BA73");
  stage->BlendArtwork(0.5f);
  // Halfway through, the backdrop still holds its former texture; the new one becomes its main
  // texture when the blend reaches 1.
  EXPECT_NE(stage->backdropMaterial->MainTexture(), next);
  EXPECT_FLOAT_EQ(stage->ArtworkBlend, 0.5f);
  stage->BlendArtwork(1.7f);
  EXPECT_EQ(stage->backdropMaterial->MainTexture(), next) << "values above 1 act as 1";
  EXPECT_FLOAT_EQ(stage->ArtworkBlend, 1);
}

}  // namespace
}  // namespace tiko::test

// The built stage on the generated assets, drawn headless: screenshots to look at in
// <build>/screenshots/, and the edge cases read back from poses, shown flags and uploads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/TempFolder.h"
#include "core/session/Judgement.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/assets/Resources.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"
#include "engine/scene/Object.h"
#include "game/stage/StageIds.h"
#include "game/stage/StageTestApp.h"
#include "game/stage/TikoStage.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoProfile.h"

namespace tiko::test {
namespace {

// Gives each note id 0; SixKinds replaces the ids with the notes' positions.
NoteData Note(int lane, double time, const char* kind, double end = 0, int direction = 0) {
  return StageNote(0, lane, time, kind, end, direction);
}

// Six kinds and a chord, all inside the approach at song time 0.4.
ChartData SixKinds() {
  ChartData chart;
  chart.duration = 10;
  // The order matters. HitTap relies on the first note being a tap on lane 0 at 0.7, and the slide
  // is picked by index 5 below. The last two share 1.95 and form the chord.
  chart.notes = std::vector<NoteData>{Note(0, 0.7, "tap"),
                                      Note(3, 0.8, "hold", 1.6),
                                      Note(1, 0.9, "small"),
                                      Note(2, 1.1, "swipe", 0, 2),
                                      Note(0, 1.4, "hold_swipe", 1.9, 1),
                                      Note(1, 1.6, "slide", 2.1),
                                      Note(2, 1.95, "tap"),
                                      Note(3, 1.95, "tap")};
  NoteData& slide = (*chart.notes)[5];
  // Path times count from the slide's start: 0 to 0.5 covers its length from 1.6 to 2.1.
  slide.path_t = std::vector<double>{0, 0.5};
  slide.path_x = std::vector<double>{0, -1};
  for (std::size_t i = 0; i < chart.notes->size(); ++i) (*chart.notes)[i].id = static_cast<int>(i);
  return chart;
}

// There is no SetUp, because each test opens the app at its own screen size. Open must therefore
// come first in a test; it also makes the session.
class StageLookTest : public test::StageTestApp {
 protected:
  // Hides the base class's Open, so the base call inside has to be qualified.
  void Open(int width, int height) {
    StageTestApp::Open("StageLook", width, height);
    stage->EndPresentation();
    session = std::make_unique<RhythmSession>(SixKinds(), TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
  }

  void TearDown() override { app.reset(); }

  // Draws the session at that song time and one frame of the app.
  void Draw(double songTime) {
    stage->Render(*session, songTime);
    app->RunFrame();
  }

  // Hits the first tap perfectly, bursting and queueing an impact as the run does.
  void HitTap() {
    // Draws 10 ms before the note, so its card is on the stage when the strike comes. The tap at
    // exactly 0.7 then earns the best timing. It needs a session in which note 0 is still
    // unjudged.
    Draw(0.69);
    Judgement j = session->Tap(0, 0.7);
    stage->Strike(0, false, false, 0, j.Grade, true);
  }

  // Sets the look straight on a profile that ends with this method, so the stage has to take what
  // it needs during SetCosmetics.
  void WearHitLook(const std::string& id) {
    TikoProfile profile(folder.Path());
    profile.equippedHitEffect = id;
    stage->SetCosmetics(profile, "", false);
  }

  // Writes below the working directory. The same name replaces an earlier picture, so repeated
  // runs need different names.
  static std::string Shot(const std::string& name) {
    std::filesystem::create_directories("screenshots");
    std::string path = "screenshots/" + name + ".png";
    engine::Graphics::SaveScreenshot(path);
    return path;
  }

  // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened gives an
  // empty string.
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::unique_ptr<RhythmSession> session;
};

TEST_F(StageLookTest, PortraitSixKindsAndAChord) {
  Open(270, 480);
  Draw(0.4);
  Draw(0.4);
  EXPECT_GE(stage->previouslyVisible, 8);
  // Only the two taps at 1.95 share a time, so one bridge is right.
  EXPECT_EQ(stage->VisibleChordBridges, 1);
  // The hold_swipe is not counted as a slide.
  EXPECT_EQ(stage->VisibleSlides, 1);
  Shot("stage-portrait-kinds");
}

TEST_F(StageLookTest, LandscapeSixKindsAndAChord) {
  Open(480, 270);
  Draw(0.4);
  Draw(0.4);
  EXPECT_EQ(stage->VisibleChordBridges, 1);
  Shot("stage-landscape-kinds");
}

TEST_F(StageLookTest, EachHitLook) {
  Open(270, 480);
  for (const char* look : {"breath", "wave", "nova", "melt", "arc"}) {
    SCOPED_TRACE(look);
    // Note 0 was judged in the round before, so each look needs a fresh session to hit it again.
    session = std::make_unique<RhythmSession>(SixKinds(), TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
    WearHitLook(look);
    HitTap();
    // The frames lie 40 and 80 ms after the hit, while the impact is still being drawn.
    Draw(0.74);
    Draw(0.78);
    EXPECT_GT(stage->ImpactQuadsDrawn, 0);
    // The result of Get is dereferenced, so an id added to the list above must be a known hit
    // style.
    EXPECT_EQ(stage->ExitStyle(), BackstageStyles::Get("hit", look)->Style);
    Shot(std::string("stage-hit-") + look);
  }
}

TEST_F(StageLookTest, Themes) {
  Open(270, 480);
  for (const char* theme : {"amber", "night", "legacy", "boss-quarnelle"}) {
    SCOPED_TRACE(theme);
    stage->SetTheme(theme);
    EXPECT_EQ(stage->ThemeId, theme);
    // The std::string makes this compare text; two character pointers would be compared by
    // address.
    EXPECT_EQ(stage->worldLights.object->ActiveSelf(), std::string(theme) != "amber");
    Draw(0.4);
    Draw(0.4);
    Shot(std::string("stage-theme-") + theme);
  }
}

TEST_F(StageLookTest, MenuPreviewAndEntrance) {
  Open(270, 480);
  auto beats = std::make_shared<std::vector<double>>();
  for (int k = 0; k < 64; ++k) beats->push_back(0.5 * k);
  stage->SetMenuBeats(beats);
  stage->EnterMenu();
  EXPECT_TRUE(stage->MenuPreview);
  EXPECT_FALSE(stage->pads[0]->ActiveSelf()) << "the menu shows the track without its deck";
  for (int frame = 0; frame < 6; ++frame) {
    // Song time moves on by 1/60 s per frame here, unlike the entrance below, where it stands
    // still.
    stage->RenderMenu(0.7f, 1.0 + frame / 60.0, true);
    app->RunFrame();
  }
  EXPECT_GT(stage->VisibleBeatBars, 0);
  EXPECT_NEAR(camera->Owner().Position().z, stage->MenuCameraPose().z, 1e-4f);
  Shot("stage-menu-preview");
  stage->BeginEntrance();
  EXPECT_TRUE(stage->pads[0]->ActiveSelf());
  // Song time stays at 0.4 throughout, so the glide must run on the app's frames.
  for (int frame = 0; frame < 50; ++frame) Draw(0.4);  // about 0.85 s of the 1.75 s glide
  float progress = stage->EntranceProgress();
  // The wide range leaves room for easing, since 0.85 of 1.75 s is about 0.49 of the plain time.
  EXPECT_GT(progress, 0.3f);
  EXPECT_LT(progress, 0.7f);
  float z = camera->Owner().Position().z;
  // The menu pose has the smaller z, so being between the two shows that the camera is on its way.
  EXPECT_LT(z, stage->RestCameraPose().z);
  EXPECT_GT(z, stage->MenuCameraPose().z);
  Shot("stage-mid-entrance");
}

TEST_F(StageLookTest, ReducedEffects) {
  Open(270, 480);
  // Must be set before BeginEntrance for the entrance to skip its glide.
  stage->ReducedEffects = true;
  stage->BeginEntrance();
  HitTap();
  Draw(0.74);
  EXPECT_EQ(camera->Owner().Position(), stage->RestCameraPose()) << "the entrance jumps to the rest pose";
  EXPECT_EQ(stage->ImpactQuadsDrawn, 0);
  EXPECT_FALSE(stage->impactTails[0].object->ActiveSelf());
  EXPECT_TRUE(stage->bursts[0].object->ActiveSelf());
  EXPECT_EQ(engine::Shader::Globals().GetFloat(ids::Motion, -1), 0.0f);
  // The burst is dimmed, not removed: 1.15 * 0.55 gives 0.6325. Impact quads and tails, by
  // contrast, are gone.
  EXPECT_FLOAT_EQ(stage->bursts[0].face->PropertyBlock().GetFloat("_Strength"), 1.15f * 0.55f);
  Shot("stage-reduced-effects");
}

TEST_F(StageLookTest, FinaleSparks) {
  Open(270, 480);
  stage->GoldFinale = true;
  stage->FinaleBurst();
  // About half a second of frames at a fixed song time, so the sparks are seen in flight.
  for (int frame = 0; frame < 30; ++frame) Draw(0.4);
  // Stops the test here if the list is not as expected, before its first element is read.
  ASSERT_EQ(stage->finaleSparks.size(), 24u);
  EXPECT_TRUE(stage->finaleSparks[0].object->ActiveSelf());
  Shot("stage-sparks");
  stage->ReducedEffects = true;
  Draw(0.4);
  EXPECT_FALSE(stage->finaleSparks[0].object->ActiveSelf()) << "no sparks with reduced effects";
}

// Two runs of the same session inside one app: the impacts are a function of visual time, so the
// second run, prepared afresh, draws the same pixels.
TEST_F(StageLookTest, TwoRunsGiveIdenticalBytes) {
  Open(270, 480);
  WearHitLook("nova");
  std::string bytes[2];
  int index = 0;
  for (std::string& run : bytes) {
    // The second run goes back from 0.75 to 0.69 on the same stage, so leftovers of the first run
    // would show in the pixels.
    session = std::make_unique<RhythmSession>(SixKinds(), TikoStage::DefaultLateGood, RhythmSession::EarlyGood);
    Draw(0.69);
    Judgement j = session->Tap(0, 0.7);
    stage->Strike(0, false, false, 0, j.Grade, true);
    Draw(0.75);
    for (int settle = 0; settle < 40; ++settle) Draw(0.75);  // receptor light and flashes settle
    // The counter gives the two runs separate files, so the second does not overwrite the first.
    run = Bytes(Shot("stage-repeat-" + std::to_string(++index)));
  }
  // Two unreadable files would both be empty and compare as equal, so this check has to accompany
  // the next one.
  EXPECT_FALSE(bytes[0].empty());
  // EXPECT_TRUE is used because EXPECT_EQ would print both pictures' raw bytes on failure.
  EXPECT_TRUE(bytes[0] == bytes[1]) << "the same session at the same visual time gives the same pixels";
}

}  // namespace
}  // namespace tiko::test

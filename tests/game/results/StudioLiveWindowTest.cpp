// The studio's live window on the booted game: the self-playing demo (late frames still hit on
// the chart time, the hold's two strikes, the 7-second loop, the effect test's vibration), the
// main camera's mask after every way out, one camera and texture for every visit, and the room
// tab without a demo. Screenshots show the window playing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/assets/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Image.h"
#include "game/Allocations.h"
#include "game/platform/TikoHaptics.h"
#include "game/results/StudioTestSupport.h"
#include "game/stage/TikoStage.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoChapterMastery.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Drives the studio's self-playing demo on the booted game and checks what it strikes, shows and
// leaves behind. The demo has no clock of its own: its time is the real time minus studioStarted,
// so the tests move that start to reach a moment at once and then run frames. Judgements are
// collected from the demo's session, while haptics, cameras, masks and pictures are read from the
// game. A listener must be added after the demo has started and before the jump whose judgements
// it should hear. kStep is the length of one frame, the unit of every jump and tolerance here.
constexpr double kStep = 1.0 / 120;

// One judgement of the demo with the demo time of the frame that made it.
struct Heard {
  double at;
  Judgement judgement;
  // Optional because it holds whatever StudioStrikeOf returns for the judgement; the tests read it
  // only for notes they expect to strike.
  std::optional<TikoGame::StudioStrike> strike;
};

class StudioLiveWindow : public test::StudioGameTest {
 protected:
  void OpenStudio() {
    // The ASSERT leaves only this helper when it fails; the calling test runs on.
    game->OpenBackstage();
    Frame(2);
    ASSERT_EQ(game->shellPage, "backstage");
  }
  // JumpDemoTo sets the start one step ahead to allow for the coming frame. At real time 10, a
  // jump to 2.5 puts the start at 7.508; the next frame, at 10.008, then reads 2.5, while until
  // then DemoTime reads 2.492.
  double DemoTime() const { return engine::Time::RealTime() - game->studioStarted; }
  // Makes the next frame's demo time `seconds`.
  void JumpDemoTo(double seconds) { game->studioStarted = engine::Time::RealTime() + kStep - seconds; }
  // Subscribes to the session that exists at this moment, so a session created later is not heard.
  // The strike is worked out inside the event, while the session still has the state that belongs
  // to the judgement.
  void Listen() {
    game->studioSession->Judged.Subscribe([this](const Judgement& j) {
      heard.push_back({DemoTime(), j, TikoGame::StudioStrikeOf(*game->studioSession, j)});
    });
  }
  void RunDemoUntil(double seconds) {
    ASSERT_TRUE(RunUntil([&] { return DemoTime() >= seconds; }, 2000));
  }
  // A swipe or hold is judged twice, once as Started and once when it completes, and `started`
  // picks between them. The first match is returned, or null when the note was not judged that
  // way.
  const Heard* HeardOf(int note, bool started) const {
    for (const Heard& h : heard)
      if (h.judgement.NoteIndex == note && (h.judgement.Grade == Grade::Started) == started) return &h;
    return nullptr;
  }
  void SaveWindowPicture(const std::string& name) {
    if (!app->RenderedLastFrame()) app->DrawNow();  // the studio's camera draws into the window
    std::vector<engine::Color32> pixels = game->studioTexture->ReadPixels();
    int w = game->studioTexture->Width(), h = game->studioTexture->Height();
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The texture's pixels begin with the bottom row and the PNG with the top one, so the rows
        // are read in reverse: for a height of 720, y = 0 takes row 719.
        const engine::Color32& c = pixels[static_cast<std::size_t>((h - 1 - y) * w + x)];
        std::uint8_t* out = &rows[static_cast<std::size_t>((y * w + x) * 4)];
        out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = 255;  // seen over black
      }
    std::filesystem::create_directories("screenshots");
    engine::ImageCodec::WritePng("screenshots/" + name, w, h, 4, rows);
  }
  // The screen with the stage's picture taken out of the window, so only the window's own surface
  // and the faint cover remain, drawn once it has settled.
  std::vector<engine::Color32> WindowWithoutStage(bool cover) {
    engine::Object* window = Find("Live 3D studio window");
    // The stage's picture moves from frame to frame and would drown the cover's faint difference,
    // so it is switched off in both pictures.
    FindBelow(*window, "Actual TikoStage preview")->SetActive(false);
    // Everything the cover brings into the window goes with it.
    engine::Object* branch = FindBelow(*window, "Preview cover");
    while (branch->Parent() != window) branch = branch->Parent();
    // The climb above ended at the window's direct child, so switching that one object takes along
    // everything between it and the cover.
    branch->SetActive(cover);
    app->SetRenderFrameInterval(1);
    Frame(30);
    std::vector<engine::Color32> screen = engine::Graphics::ReadScreenPixels();
    // An interval of 1 << 20, over a million frames, means that practically no further frame is
    // drawn in the test, which keeps the long runs fast.
    app->SetRenderFrameInterval(1 << 20);
    return screen;
  }
  std::vector<Heard> heard;
};

TEST_F(StudioLiveWindow, ALateFirstFrameStillTapsOnTheChartTime) {
  Boot();
  OpenStudio();
  game->StartStudioTest();
  Listen();
  // 1.9 is well past the tap and before the swipe at 2.5, so the first frame comes late for
  // exactly one note.
  JumpDemoTo(1.9);
  Frame();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].judgement.NoteIndex, 0);
  EXPECT_EQ(heard[0].judgement.Grade, Grade::PerfectPlus);
  // An error of 0 shows that the strike was made with the note's chart time and not with the time
  // of the late frame.
  EXPECT_EQ(heard[0].judgement.Error, 0);
  EXPECT_EQ(game->studioSession->StateAt(0), NoteState::Hit);
  EXPECT_EQ(game->studioSession->StateAt(1), NoteState::Pending);
}

TEST_F(StudioLiveWindow, TheDemoPlaysItsTapSwipeAndHoldPerfectly) {
  Boot();
  OpenStudio();
  game->StartStudioTest();
  Listen();
  // The count is taken before the first strike, so the difference at the end covers the same
  // judgements as `heard`.
  int effects = game->stage->EffectsSpawned;
  // The jumps skip the idle stretches but stop 0.05 s before each strike, so swipe and hold are
  // met by ordinary frames. The tap is passed over here and is struck late, in the first frame.
  JumpDemoTo(2.45);
  Frame();
  RunDemoUntil(2.55);
  Frame(30);
  Screenshot("studio-live-swipe.png");
  SaveWindowPicture("studio-live-window-swipe.png");
  JumpDemoTo(3.45);
  RunDemoUntil(3.6);
  JumpDemoTo(4.95);
  RunDemoUntil(5.1);
  Screenshot("studio-live-hold.png");
  SaveWindowPicture("studio-live-window-hold.png");

  const Heard* tap = HeardOf(0, false);
  ASSERT_NE(tap, nullptr);
  EXPECT_FALSE(tap->strike->completedHold);
  EXPECT_EQ(tap->strike->direction, 0);
  EXPECT_EQ(tap->strike->lane, 0);
  // A swipe starts and completes at the same moment, so both judgements are expected at 2.5.
  for (bool started : {true, false}) {
    const Heard* swipe = HeardOf(1, started);
    ASSERT_NE(swipe, nullptr) << started;
    // A strike falls in the first frame at or after its chart time, so it can be up to one step
    // late; 1e-9 allows for rounding.
    EXPECT_NEAR(swipe->at, 2.5, kStep + 1e-9);
    EXPECT_EQ(swipe->strike->lane, 2);
    EXPECT_EQ(swipe->strike->direction, 1);
    EXPECT_EQ(swipe->strike->pattern, 3);
    EXPECT_FALSE(swipe->strike->completedHold);
  }
  // The hold strikes at its head and at its end, both as a completed hold.
  struct Case {
    bool started;
    double at;
  } holds[] = {{true, 3.5}, {false, 5.0}};
  for (const Case& c : holds) {
    const Heard* hold = HeardOf(2, c.started);
    ASSERT_NE(hold, nullptr) << c.at;
    EXPECT_NEAR(hold->at, c.at, kStep + 1e-9);
    EXPECT_EQ(hold->judgement.Error, 0);
    EXPECT_TRUE(hold->strike->completedHold) << c.at;
    EXPECT_EQ(hold->strike->lane, 1);
    EXPECT_EQ(hold->strike->pattern, 2);
  }
  EXPECT_EQ(game->studioSession->StateAt(2), NoteState::Hit);
  // Each judgement spawns one effect, the Started ones included.
  EXPECT_EQ(game->stage->EffectsSpawned - effects, static_cast<int>(heard.size()));
}

// Between restarts the demo's frame step allocates nothing, its strikes included.
TEST_F(StudioLiveWindow, TheDemoStepAllocatesNothingWithinALoop) {
  Boot();
  OpenStudio();
  game->StartStudioTest();
  Frame(3);
  long long counted = 0;
  int frames = 0;
  // A stretch across every note and the hold's end.
  for (double from : {1.3, 2.4, 3.4, 4.9}) {
    JumpDemoTo(from);
    // The loop also ends when studioStarted changes, since a restart of the demo may allocate and
    // is not what is measured.
    for (double started = game->studioStarted; game->studioStarted == started && DemoTime() < from + 0.2; ++frames) {
      Frame();
      // Only the direct call between the two readings is counted; what the frame itself allocates
      // stays out of the sum.
      long long before = test::ThreadAllocations();
      game->UpdateStudioPreview();
      counted += test::ThreadAllocations() - before;
    }
  }
  // Four stretches of 0.2 s make about 96 frames. If one were skipped, about 72 would remain, so
  // the limit of 80 shows that the zero below was really measured over all of them.
  EXPECT_GT(frames, 80);
  EXPECT_EQ(game->studioSession->StateAt(2), NoteState::Hit);
  EXPECT_EQ(counted, 0) << "allocations over " << frames << " frames";
}

TEST_F(StudioLiveWindow, TheEffectTestVibratesUntilTheLoopStartsAgain) {
  Boot();
  // The player's own vibration setting must be on, or the requests counted below would not be
  // expected.
  game->profile->haptics = true;
  OpenStudio();
  game->studioFeedback->onClick.Raise();
  EXPECT_TRUE(game->studioHapticPreview);
  TikoHaptics& haptics = *game->haptics;
  int before = haptics.Requests();
  JumpDemoTo(1.35);
  RunDemoUntil(1.45);
  EXPECT_EQ(haptics.Requests(), before + 1);
  EXPECT_EQ(haptics.LastPattern(), 2);
  RunDemoUntil(2.55);
  EXPECT_EQ(haptics.Requests(), before + 3);  // the swipe's head and its completion
  EXPECT_EQ(haptics.LastPattern(), 3);

  JumpDemoTo(6.98);
  // Read after the jump, because the jump itself moves studioStarted; from here on only a restart
  // can change it.
  double firstStart = game->studioStarted;
  // From 6.98 the 7-second mark is three frames away, so ten frames are ample.
  ASSERT_TRUE(RunUntil([&] { return game->studioStarted != firstStart; }, 10));
  EXPECT_LT(DemoTime(), 0.01);
  EXPECT_FALSE(game->studioHapticPreview);
  EXPECT_TRUE(game->studioTest);
  // In the second loop the tap is still struck, but the number of requests must stay where it is
  // now.
  int quiet = haptics.Requests();
  JumpDemoTo(2.0);
  Frame();
  EXPECT_EQ(game->studioSession->StateAt(0), NoteState::Hit);
  EXPECT_EQ(haptics.Requests(), quiet);
}

TEST_F(StudioLiveWindow, AStylePreviewLetsTheDemoRunOnWithoutVibration) {
  Boot();
  OpenStudio();
  game->PlayStudioFeedback();
  JumpDemoTo(1.6);
  Frame();
  // Session address and start time are kept to prove that the preview neither rebuilds the demo
  // nor starts it again.
  const RhythmSession* demo = game->studioSession.get();
  double started = game->studioStarted;
  const BackstageItem* item = nullptr;
  // The loop does not stop at a match, so the last suitable item is taken; it only has to differ
  // from the current selection.
  for (const BackstageItem& candidate : BackstageStyles::All())
    if (candidate.Group == "note" && candidate.Key() != game->backstageSelection) item = &candidate;
  ASSERT_NE(item, nullptr);
  game->PreviewBackstage(*item);
  EXPECT_EQ(game->backstageSelection, item->Key());
  EXPECT_EQ(game->studioSession.get(), demo);
  EXPECT_EQ(game->studioStarted, started);
  EXPECT_TRUE(game->studioTest);
  EXPECT_FALSE(game->studioHapticPreview);
  EXPECT_EQ(game->sceneCamera->cullingMask, 0u);
}

TEST_F(StudioLiveWindow, EveryWayOutGivesTheMainCameraItsMaskBack) {
  Boot();
  // A mask of 0 at the start would make the hidden and the restored state look the same, so the
  // test insists on another value.
  std::uint32_t mask = game->sceneCamera->cullingMask;
  ASSERT_NE(mask, 0u);
  struct Case {
    const char* name;
    std::function<void()> leave;
    const char* page;
  } cases[] = {
      {"back key", [this] { PressEscape(); }, "home"},
      {"progress link", [this] { Tap(*Find("Level · Tour · Trophäen  ›")); }, "progress"},
      {"wallet chip", [this] { game->OpenWallet(); }, "wallet"},
      {"home tab", [this] { Tap(*Find("Spielen")); }, "home"},
      {"collection tab", [this] { Tap(*Find("Sammlung")); }, "collection"},
      {"arena tab", [this] { Tap(*Find("Live-Arena")); }, "arena"},
      {"progress tab", [this] { Tap(*Find("Fortschritt")); }, "progress"},
      {"gameplay stopped", [this] { game->StopGameplay(); }, "backstage"},
  };
  for (const Case& c : cases) {
    // Each case starts from the main menu, so no way out depends on the page the previous one
    // ended on.
    game->MainMenu();
    Frame(2);
    OpenStudio();
    game->SwitchStudioCategory(1);  // a rebuild inside the studio saves the real mask again
    Frame(2);
    // With a mask of 0 the main camera draws no layer, which leaves the stage to the studio's
    // camera.
    EXPECT_EQ(game->sceneCamera->cullingMask, 0u) << c.name;
    EXPECT_TRUE(game->studioMainMasked) << c.name;
    c.leave();
    Frame(2);
    EXPECT_EQ(game->shellPage, c.page) << c.name;
    EXPECT_EQ(game->sceneCamera->cullingMask, mask) << c.name;
    EXPECT_FALSE(game->studioMainMasked) << c.name;
  }

  // Hiding twice keeps the first saved mask.
  game->HideStageFromMainCamera();
  game->HideStageFromMainCamera();
  // The second call finds the camera's mask already at 0. Had it saved that value, the restore
  // below would leave the stage invisible.
  EXPECT_EQ(game->studioMainMask, mask);
  game->RestoreStudioMask();
  EXPECT_EQ(game->sceneCamera->cullingMask, mask);
}

TEST_F(StudioLiveWindow, TwoVisitsShareOneCameraAndOneTexture) {
  Boot();
  OpenStudio();
  engine::Camera* camera = game->studioCamera;
  // Holding the shared pointer keeps the texture alive, so an equal address after the second visit
  // means the same texture and not a new one in its place.
  std::shared_ptr<engine::RenderTexture> texture = game->studioTexture;
  ASSERT_NE(camera, nullptr);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Width(), 960);
  EXPECT_EQ(texture->Height(), 720);
  EXPECT_EQ(texture->DepthBits(), 24);
  EXPECT_EQ(texture->Name(), "Backstage live stage");
  EXPECT_FALSE(camera->Enabled());
  EXPECT_FALSE(camera->isMain);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 32);
  EXPECT_FLOAT_EQ(camera->Aspect(), 4.0f / 3);
  // The studio's camera takes over the mask the main camera had before it was hidden, so it sees
  // the same layers.
  EXPECT_EQ(camera->cullingMask, game->studioMainMask);
  EXPECT_EQ(engine::Camera::Main(), game->sceneCamera);
  auto* picture = Find("Actual TikoStage preview")->GetComponent<engine::RawImage>();
  EXPECT_EQ(picture->GetTexture(), texture);
  PressEscape();
  OpenStudio();
  EXPECT_EQ(game->studioCamera, camera);
  EXPECT_EQ(game->studioTexture, texture);
  int cameras = 0;
  // Inactive cameras are counted too, so a spare one left over from the first visit would be
  // noticed.
  for (engine::Camera* each : engine::Scene::Current().FindAll<engine::Camera>(true))
    cameras += each->Owner().Name() == "Backstage preview camera";
  EXPECT_EQ(cameras, 1);
}

TEST_F(StudioLiveWindow, TheRoomTabEndsAThemePreviewAndPlaysNoDemo) {
  Boot();
  const StageTheme& boss = TikoChapterMastery::All().back().BossTheme;
  // Previewing a theme opens tab 4 and starts the demo, so the change to the room tab has both to
  // end.
  game->PreviewStageTheme(&boss);
  Frame(2);
  ASSERT_EQ(game->backstageTab, 4);
  EXPECT_TRUE(game->studioTest);
  EXPECT_EQ(game->stage->ThemeId, boss.Id);
  game->SwitchStudioCategory(5);
  Frame(2);
  EXPECT_TRUE(game->previewedStageTheme.empty());
  EXPECT_EQ(game->stage->ThemeId, game->profile->stageTheme);
  EXPECT_FALSE(game->studioTest);
  // At 2.0 a running demo would have struck the tap, so a pending note shows that none is playing.
  JumpDemoTo(2.0);
  Frame(2);
  EXPECT_EQ(game->studioSession->StateAt(0), NoteState::Pending);
  EXPECT_EQ(Find("Actual TikoStage preview"), nullptr);
  EXPECT_EQ(Find("Studio effect test"), nullptr);
  EXPECT_NE(Find("Studio room hint"), nullptr);
  EXPECT_EQ(game->sceneCamera->cullingMask, 0u);  // the room picture stands alone
}

TEST_F(StudioLiveWindow, ThePreviewCoverIsFaintAllOver) {
  Boot();
  OpenStudio();
  const std::vector<engine::Color32> bare = WindowWithoutStage(false);
  const std::vector<engine::Color32> covered = WindowWithoutStage(true);
  ASSERT_EQ(bare.size(), covered.size());
  int changed = 0, strongest = 0;
  for (std::size_t i = 0; i < bare.size(); ++i) {
    int d = std::max(
        {std::abs(bare[i].r - covered[i].r), std::abs(bare[i].g - covered[i].g), std::abs(bare[i].b - covered[i].b)});
    // Differences of up to 2 per channel are not counted as the cover's, while the strongest one
    // is tracked from every pixel.
    changed += d > 2 ? 1 : 0;
    strongest = std::max(strongest, d);
  }
  EXPECT_GT(changed, 1000) << "the cover shows";
  // 14 % of 255 is 35.7, rounded up to 36; with the tolerance of 2, no channel may change by more
  // than 38.
  EXPECT_LE(strongest, static_cast<int>(std::ceil(0.14 * 255)) + 2) << "nowhere more than 14 % of the cover";
}

TEST_F(StudioLiveWindow, ABossThemePreviewChangesTheWindowPicture) {
  Boot();
  OpenStudio();
  Frame(60);  // the page has faded in
  // The window on the screen, as the player sees it, beside the texture the stage draws into.
  auto picture = [this] {
    // The jump comes straight before the one drawn frame, so neither picture contains a strike and
    // only the theme is left to differ.
    JumpDemoTo(0.2);  // before the first note: the same demo moment for both pictures
    app->SetRenderFrameInterval(1);
    Frame();
    app->SetRenderFrameInterval(1 << 20);
    return std::pair{game->studioTexture->ReadPixels(), engine::Graphics::ReadScreenPixels()};
  };
  const auto plain = picture();
  SaveWindowPicture("studio-window-default.png");
  Screenshot("studio-page-default.png");
  const StageTheme& boss = TikoChapterMastery::All().front().BossTheme;
  game->PreviewStageTheme(&boss);
  Frame(60);
  ASSERT_EQ(game->stage->ThemeId, boss.Id);
  EXPECT_EQ(TextOf("Studio window title"), boss.Name + " · Live-Vorschau");
  const auto themed = picture();
  SaveWindowPicture("studio-window-boss.png");
  Screenshot("studio-page-boss.png");
  auto changed = [](const std::vector<engine::Color32>& a, const std::vector<engine::Color32>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      count += std::abs(a[i].r - b[i].r) + std::abs(a[i].g - b[i].g) + std::abs(a[i].b - b[i].b) > 24 ? 1 : 0;
    return count;
  };
  // The texture has 960 × 720 = 691,200 pixels, so more than 13,824 of them, 2 %, must change.
  EXPECT_GT(changed(plain.first, themed.first), static_cast<int>(plain.first.size() / 50)) << "in the stage's picture";
  // The title and the notice line change too (about 1,700 pixels); the lights beside the track
  // add as many again.
  EXPECT_GT(changed(plain.second, themed.second), 2400) << "in the window on the screen";
}

TEST_F(StudioLiveWindow, TheEffectTestMakesRoomForTheSavingGoal) {
  Boot();
  // With an empty balance an item that costs anything is out of reach, which is what brings up the
  // saving goal.
  game->profile->vBalance = 0;
  OpenStudio();
  const BackstageItem* priced = nullptr;
  for (const BackstageItem& item : BackstageStyles::All())
    if (item.Group == "note" && item.Cost > 0 && !game->profile->Owns(item.Key())) priced = &item;
  ASSERT_NE(priced, nullptr);
  auto width = [this] {
    auto& rect = *engine::RectTransform::Of(game->studioFeedback->Owner());
    // The distance between the anchors is the button's width as a share of its parent: 1 is the
    // full row, and 0.6 leaves two fifths for the goal.
    return rect.AnchorMax().x - rect.AnchorMin().x;
  };
  EXPECT_FLOAT_EQ(width(), 1);
  EXPECT_EQ(TextOf("Studio effect test"), "▶ Effekt & Vibration testen");
  game->PreviewBackstage(*priced);
  EXPECT_FLOAT_EQ(width(), 0.6f);
}

}  // namespace
}  // namespace tiko

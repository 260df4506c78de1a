// The studio's live window: the real stage, wearing the player's or the previewed look, plays a
// seven-second demo by itself (a tap, a swipe and a hold, each hit exactly on time), seen through
// the studio's own camera and drawn into the texture the page shows. While the studio is shown the
// main camera's mask hides the stage, so the stage is drawn once per frame, into the window only.

#include "engine/app/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "game/platform/TikoHaptics.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr int kWindowWidth = 960, kWindowHeight = 720;
constexpr int kHoldContact = 10, kSwipeContact = 11;
// Far enough past the swipe threshold that the demo's swipe always counts.
constexpr double kSwipeTravel = 0.35;

NoteData DemoNote(int id, const char* kind, int lane, double time) {
  NoteData note;
  note.id = id;
  note.event_id = id;
  note.kind = kind;
  note.lane = lane;
  note.time = time;
  return note;
}

}  // namespace

const ChartData& TikoGame::StudioDemoChart() {
  static const ChartData chart = [] {
    ChartData demo;
    demo.song_id = "studio-demo";
    demo.duration = StudioDemoSeconds;
    NoteData swipe = DemoNote(1, "swipe", 2, 2.5);
    swipe.direction = 1;
    NoteData hold = DemoNote(2, "hold", 1, 3.5);
    hold.end_time = 5.0;
    demo.notes = std::vector<NoteData>{DemoNote(0, "tap", 0, 1.4), swipe, hold};
    return demo;
  }();
  return chart;
}

std::optional<TikoGame::StudioStrike> TikoGame::StudioStrikeOf(const RhythmSession& demo, const Judgement& judgement) {
  if ((!judgement.IsHit() && judgement.Grade != Grade::Started) || judgement.NoteIndex < 0 ||
      judgement.NoteIndex >= demo.Count())
    return std::nullopt;
  const std::string& kind = demo.KindAt(judgement.NoteIndex);
  bool swipe = kind == "swipe";
  return StudioStrike{judgement.Lane, RhythmSession::IsHold(kind), swipe ? demo.DirectionAt(judgement.NoteIndex) : 0,
                      swipe ? 3 : 2};
}

void TikoGame::EnsureStudioCamera() {
  if (studioCamera != nullptr || sceneCamera == nullptr) return;
  studioTexture = std::make_shared<engine::RenderTexture>(kWindowWidth, kWindowHeight, 24);
  studioTexture->SetName("Backstage live stage");
  engine::Object* holder = engine::Object::Create("Backstage preview camera");
  auto* camera = holder->AddComponent<engine::Camera>();
  camera->CopyFrom(*sceneCamera);
  // A window made while the stage is hidden still sees what the main camera normally sees.
  if (studioMainMasked) camera->cullingMask = studioMainMask;
  camera->isMain = false;
  camera->SetEnabled(false);  // renders only when the demo asks
  camera->targetTexture = studioTexture;
  camera->rect = {0, 0, 1, 1};
  camera->SetPixelRect({0, 0, kWindowWidth, kWindowHeight});
  camera->SetAspect(static_cast<float>(kWindowWidth) / kWindowHeight);
  camera->orthographic = false;
  camera->fieldOfView = 32;
  camera->nearClip = 0.5f;
  camera->farClip = 150;
  camera->clearMode = engine::ClearMode::Color;
  camera->backgroundColor = {0, 0, 0, 0};
  holder->SetPosition({0, 6.5f, -10});
  holder->SetRotation(engine::Quaternion::Euler(21, 0, 0));
  studioCamera = camera;
}

void TikoGame::StartStudioTest() {
  studioStarted = engine::Time::RealTime();
  studioTest = true;
  if (stage != nullptr) {
    stage->EndPresentation();
    stage->SetVisible(true);
  }
  studioSession =
      std::make_unique<RhythmSession>(StudioDemoChart(), RhythmSession::DefaultLateGood, RhythmSession::EarlyGood);
  studioSession->Judged.Subscribe([this](const Judgement& judgement) { StudioJudged(judgement); });
  // A new session may sit where the last one lay, so the stage is told outright.
  if (stage != nullptr) stage->Prepare(*studioSession);
}

void TikoGame::PlayStudioFeedback() {
  studioHapticPreview = true;
  StartStudioTest();
}

void TikoGame::UpdateStudioPreview() {
  if (!BackstageOpen() || playing || preparing || !studioTest || studioCamera == nullptr || stage == nullptr ||
      menu == nullptr || !menu->Owner().ActiveInHierarchy())
    return;
  double songTime = engine::Time::RealTime() - studioStarted;
  if (songTime > StudioDemoSeconds || !studioSession) {
    studioHapticPreview = false;
    StartStudioTest();
    songTime = 0;
  }
  PlayStudioDemo(songTime);
  studioSession->Advance(songTime);
  stage->Render(*studioSession, songTime);
  stage->RenderStudioCamera(*studioCamera);
}

// Every note whose time has come is played exactly on its chart time, however late the frame: the
// demo is always hit perfectly. The hold's finger stays down; the session completes it at its end.
void TikoGame::PlayStudioDemo(double songTime) {
  RhythmSession& demo = *studioSession;
  for (int i = 0; i < demo.Count(); ++i) {
    if (demo.StateAt(i) != NoteState::Pending || demo.TimeAt(i) > songTime) continue;
    double at = demo.TimeAt(i);
    int lane = demo.LaneAt(i);
    const std::string& kind = demo.KindAt(i);
    if (kind == "swipe") {
      demo.Press(kSwipeContact, lane, at);
      demo.Move(kSwipeContact, kSwipeTravel * demo.DirectionAt(i), 0, at);
    } else if (RhythmSession::IsHold(kind)) {
      demo.Press(kHoldContact, lane, at);
    } else {
      demo.Tap(lane, at);
    }
  }
}

void TikoGame::StudioJudged(const Judgement& judgement) {
  if (!studioSession) return;
  std::optional<StudioStrike> strike = StudioStrikeOf(*studioSession, judgement);
  if (!strike) return;
  if (stage != nullptr)
    stage->Strike(strike->lane, false, strike->completedHold, strike->direction, Grade::PerfectPlus, true);
  if (studioHapticPreview && haptics != nullptr && profile != nullptr)
    haptics->PlayPattern(profile->haptics, profile->hapticStyle, strike->pattern);
}

// The saved mask is taken only while the stage is not hidden yet, so it is never the empty one.
void TikoGame::HideStageFromMainCamera() {
  if (sceneCamera == nullptr) return;
  if (!studioMainMasked) {
    studioMainMask = sceneCamera->cullingMask;
    studioMainMasked = true;
  }
  sceneCamera->cullingMask = 0;
}

void TikoGame::RestoreStudioMask() {
  if (!studioMainMasked) return;
  if (sceneCamera != nullptr) sceneCamera->cullingMask = studioMainMask;
  studioMainMasked = false;
}

}  // namespace tiko

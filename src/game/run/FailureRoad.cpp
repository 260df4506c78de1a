// The road from a stopping miss to the revive page: the knock-out (brake, frozen judging, the
// missed card), the failure overlay and its timed sequence (break, gather into the record, the
// revive page coming up softly), the page's entry, and the small sums the road's texts use.

#include <algorithm>
#include <cmath>

#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/render/Camera.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/input/TikoInput.h"
#include "game/run/TikoFailureMotion.h"
#include "game/run/TikoHudFadeOut.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Carries a run from the stopping miss to the page or ending that follows. KnockOut freezes audio,
// judging and input and hands over to PresentFailure, which lays an overlay across the canvas and
// starts FailureSequence. That routine drives the stage by its own real-time age, opens the revive
// page softly while the overlay fades, and then removes the overlay. The failureTransition flag is
// up for the whole sequence and keeps out a second knock-out, a pause or a revive.
// CancelFailurePresentation ends all this early from outside, and ResetRevive clears the revive
// state.
constexpr engine::Color kVeil{0.025f, 0.018f, 0.011f, 0.22f};
constexpr engine::Color kTitleOutline{0.02f, 0.015f, 0.012f, 0.95f};
constexpr float kEndingSeconds = 0.46f;
constexpr double kDriftSeconds = 0.16;
constexpr double kBrakeSeconds = 0.42;
constexpr float kBlendOutSeconds = 0.51f;

engine::RectTransform* Stretched(const std::string& name, engine::Object& parent) {
  engine::RectTransform* rect = engine::RectTransform::Of(*engine::Object::Create(name, &parent));
  rect->Stretch();
  return rect;
}

}  // namespace

bool TikoGame::ReachTracked() const {
  return !practice && !radioActive && !gigActive && !calibrationRun && chart && chart->duration > 0;
}

// The share stays between 0.01 and 0.99, so an early miss still shows some progress and a late one
// never looks finished. 50 s of a 200 s chart gives 0.25, and 0 s gives 0.01.
float TikoGame::RunProgress(double failAt) const {
  double d = chart && chart->duration > 0 ? chart->duration : 1;
  return static_cast<float>(std::clamp(failAt / std::max(0.1, d), 0.01, 0.99));
}

// 0 means that there is no earlier mark to show: nothing reached yet, or the whole song. Otherwise
// the share is rounded down but shown as at least 1: 0.457 gives 45 and 0.005 gives 1.
std::int32_t TikoGame::ReachBeforePercent() const {
  if (!(runReachBefore > 0 && runReachBefore < 1)) return 0;
  auto percent = static_cast<std::int32_t>(std::min(99.0, std::floor(runReachBefore * 100)));
  return percent < 2 ? 1 : percent;
}

std::string TikoGame::ReachLine(double failTime) const {
  if (!ReachTracked() || ReachBeforePercent() <= 0) return "";
  std::string before = std::to_string(ReachBeforePercent());
  if (ReachIsNewBest(failTime))
    return "★ Neue Bestmarke: " + std::to_string(ReachPercent(failTime)) + " % · vorher " + before + " %";
  // A weaker run must not lower the mark: with 45 before and 30 now, the line still says 45.
  return "Deine Bestmarke: " + std::to_string(std::max(ReachBeforePercent(), ReachPercent(failTime))) + " %";
}

std::string TikoGame::LoungeContext() const {
  // It names one knock-out: a voucher earned for it is worthless for any other.
  if (!playing || !session || !session->KnockedOut()) return "";
  // The parts are the run, the failed note and the revives used, as in "r7:41:0". A later
  // knock-out on the same note differs in the last part.
  return runId + ":" + std::to_string(session->FailureIndex()) + ":" + std::to_string(revivesUsed);
}

bool TikoGame::LoungeReviveReady() const {
  std::string context = LoungeContext();
  // An empty context means that there is no knock-out, and it is refused before the comparison.
  return !context.empty() && context == profile->loungeReviveVoucher;
}

engine::Vector3 TikoGame::RecordWorldTarget() const {
  engine::Vector3 centre = stage->MissedCardBounds().center;
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return centre;
  // The record gathers at 82 % of the card's distance, so it comes nearer: a card 10 units away
  // leads to a depth of 8.2. Without a camera the card's own centre is used.
  float depth = 0.82f * (centre - camera->Owner().Position()).Magnitude();
  return camera->ViewportToWorldPoint({0.5f, 0.68333334f, depth});
}

void TikoGame::KnockOut() {
  if (failureTransition) return;
  // The picture's time is taken before the brake touches the clock, so the frozen frame continues
  // from what the player last saw.
  failureVisualTime = audioClock->VisualNow();
  audioClock->BrakePause();
  CancelEntrance();
  resuming = false;
  paused = true;
  resumeText->SetText("");
  session->Suspend(audioClock->AudioNow());
  input->SetAccepting(false);
  stage->HideSettled = false;
  RecordReach(session->FailureTime());
  // The missed card must exist before PresentFailure, which asks the stage how long it lasts.
  stage->BeginMissedCard(*session, session->FailureIndex(), failureVisualTime);
  stage->Render(*session, failureVisualTime);
  PresentFailure(false);
}

void TikoGame::PresentFailure(bool ending) {
  if (failureTransition || !playing || !session || !session->KnockedOut()) return;
  failureTransition = true;
  failureEnding = ending;
  failureDuration = ending ? kEndingSeconds : stage->MissedCardDuration();
  menu->Owner().SetActive(false);
  if (ending) hud->Owner().SetActive(false);
  engine::RectTransform* panel = Stretched("Failure stage transition", canvas->Owner());
  auto* catcher = panel->Owner().AddComponent<engine::Image>();
  // Invisible but as large as the canvas: it takes the touches during the transition, while the
  // veil above it lets them through.
  catcher->SetColor({0, 0, 0, 0});
  engine::RectTransform* veilRect = Stretched("Failure soft vignette", panel->Owner());
  auto* veil = veilRect->Owner().AddComponent<TikoFailureVeil>();
  veil->SetColor(kVeil);
  veil->raycastTarget = false;
  auto* group = panel->Owner().AddComponent<engine::CanvasGroup>();
  group->SetAlpha(0);
  failureMotion = panel->Owner().AddComponent<TikoFailureMotion>();
  failureMotion->alpha = group;
  failureMotion->duration = failureDuration;
  engine::Text* title = Copy(ending ? "AUFTRITT BEENDET" : "", *panel, 48, 0.1f, 0.17f, 0.8f, 0.045f, true,
                             engine::TextAnchor::MiddleCenter);
  title->SetColor(cream);
  auto* outline = title->Owner().AddComponent<engine::Outline>();
  outline->SetEffectColor(kTitleOutline);
  outline->SetEffectDistance({2, -2});
  failureMotion->title = &title->GetRectTransform();
  failureOverlay = panel;
  failureRoutine = StartRoutine(FailureSequence());
}

engine::Routine TikoGame::FailureSequence() {
  double started = engine::Time::UnscaledTimeDouble();
  // Copied at the start, because EndFailureOverlay resets failureEnding before the last branches
  // need it.
  bool ending = failureEnding;
  float duration = failureDuration;
  bool reduced = reducedEffects();
  bool gather = !ending && !radioActive && !reduced;
  float exit = stage->MissedCardExitSeconds();
  // With a gather, the page appears once the card has left and been drawn into the record;
  // otherwise 0.35 s before the card is done, and not before 0.
  float revealAt = gather ? exit + GatherFrom + GatherSeconds : std::max(0.0f, duration - 0.35f);
  // Leaves at least 0.3 s after the reveal time, plus the drift. The ending overlay of 0.46 s has
  // a reveal time of 0.11 s and so runs for 0.62 s.
  double end = std::max(duration, revealAt + 0.3f) + kDriftSeconds;
  bool gathered = false, cracked = false, revealed = false;
  for (;;) {
    double age = engine::Time::UnscaledTimeDouble() - started;
    if (age >= end || !session) break;
    double a = std::clamp(age / kBrakeSeconds, 0.0, 1.0);
    // The picture glides on by 0.16 s in all and slows down as it goes: halfway through the brake,
    // at 0.21 s, it has already covered 0.14 s.
    stage->Render(*session, failureVisualTime + kDriftSeconds * (1 - std::pow(1 - a, 3)));
    if (gather && !gathered && age >= exit + GatherFrom - 0.02) {
      gathered = true;
      // The order goes out up to 20 ms early but names the exact start, so the stage knows of the
      // gather before it is due.
      stage->GatherMissedCard(exit + GatherFrom, GatherSeconds, RecordWorldTarget());
      TikoHudFadeOut::Begin(hud->Owner(), false);
      celebration->Gain = profile->cueVolume * profile->volume;
      celebration->Cue("shimmer", 0.55f);
    }
    if (!ending) {
      stage->RenderMissedCard(static_cast<float>(age));
      if (!cracked && stage->MissedCardBreaking()) {
        cracked = true;
        celebration->Gain = profile->volume;
        celebration->Cue("crack", 1);
      }
      if (!radioActive && age >= revealAt) {
        if (!revealed) {
          revealed = true;
          // Called while the transition still runs, which ShowRevive allows for the soft entry
          // alone.
          ShowRevive(true);
        }
        if (failureMotion != nullptr)
          failureMotion->blendOut = FailureStep(static_cast<float>(age - revealAt) / kBlendOutSeconds);
      }
    }
    co_await engine::NextFrame{};
  }
  // The overlay goes first, because ShowRevive(false) refuses to open the page while
  // failureTransition is set.
  EndFailureOverlay();
  // The run may have changed during the waits, so its state is tested again before it is finished
  // or given a page.
  if (!playing || !session || !session->KnockedOut()) co_return;
  if (ending) {
    audioClock->CancelBrake();
    stage->MarkFailure(-1);
    abortedRun = true;
    paused = false;
    Finish();
  } else if (radioActive) {
    EndRadio();
  } else {
    // Puts the card in its final state even if the last frame fell short of it. The page opens
    // here when the loop ended before its reveal.
    stage->RenderMissedCard(duration);
    if (!revealed) ShowRevive(false);
  }
}

// Shared by the normal end and the cancel; without an overlay it just resets the fields.
void TikoGame::EndFailureOverlay() {
  failureRoutine = {};
  failureTransition = false;
  failureEnding = false;
  if (failureOverlay) engine::Object::Destroy(&failureOverlay->Owner());
  failureOverlay = nullptr;
  failureMotion = nullptr;
}

void TikoGame::CancelFailurePresentation() {
  // The routine is stopped before its overlay is destroyed, or its next step would go on working
  // with cleared state.
  if (failureRoutine.IsRunning()) StopRoutine(failureRoutine);
  EndFailureOverlay();
  if (stage != nullptr) stage->ClearMissedCard();
}

void TikoGame::ShowRevive(bool soft) {
  if (exitRunning) return;
  if (radioActive) {
    if (!failureTransition) EndRadio();
    return;
  }
  // A hard opening waits for the transition to end, and a soft one is part of it.
  if (!playing || !session || !session->KnockedOut() || (failureTransition && !soft)) return;
  paused = true;
  if (soft)
    TikoHudFadeOut::Begin(hud->Owner(), reducedEffects());
  else
    hud->Owner().SetActive(false);
  menu->Owner().SetActive(true);
  engine::RectTransform* body = Shell("Dein Auftritt", "revive", false);
  BuildReviveStage(*body, soft);
}

void TikoGame::ResetRevive() {
  CancelFailurePresentation();
  ClearRewindHud();
  // The count starts again at 0 for the new run; the payment key and the voucher context tell runs
  // apart by runId.
  revivesUsed = 0;
  abortedRun = false;
  reviveBusy = false;
  reviveError.clear();
  if (stage != nullptr) stage->MarkFailure(-1);
}

}  // namespace tiko

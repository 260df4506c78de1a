// The rewind banner of the HUD: after a revive it names the jump back and the kept combo, and its
// scrub fill runs back from full to a sliver while the stage rewinds; it stays opaque to 1.05 s
// and is gone at 1.35 s, before the count-in ends.

#include <algorithm>

#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/run/TikoFailureMotion.h"
#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

// Shows the rewind after a revive as one self-timed panel. BuildRewindHud creates the widgets
// hidden, StartRewindHud stamps the start time, writes the texts and activates the panel, and
// UpdateRewindHud then derives fill, playhead and opacity from the age alone. The panel's active
// flag doubles as the running state: updates return early while it is off, and ClearRewindHud
// turns it off once the banner has expired.
constexpr float kRewindSeconds = 0.92f;
constexpr float kOpaqueUntil = 1.05f;
constexpr float kGoneAt = 1.35f;

}  // namespace

void TikoGame::BuildRewindHud() {
  hudRewindPanel =
      FixedPanel("Rewind studio banner", *hud, {0.016f, 0.025f, 0.032f, 0.95f}, 0.14f, 0.555f, 0.72f, 0.108f);
  hudRewindPanel->Owner().GetComponent<engine::Image>()->raycastTarget = false;
  FinishPanel(*hudRewindPanel, true);
  hudRewindGroup = hudRewindPanel->Owner().AddComponent<engine::CanvasGroup>();
  hudRewindGroup->SetBlocksRaycasts(false);
  hudRewindTitle = Copy("◄◄  ZURÜCKSPULEN · −0,8 SEK.", *hudRewindPanel, 22, 0.04f, 0.54f, 0.92f, 0.38f, true,
                        engine::TextAnchor::MiddleCenter);
  hudRewindTitle->SetColor(gold);
  hudRewindSub = Copy("KACHEL WIEDERHERGESTELLT · KOMBO BLEIBT", *hudRewindPanel, 17, 0.04f, 0.24f, 0.92f, 0.3f, false,
                      engine::TextAnchor::MiddleCenter);
  hudRewindSub->SetColor(cream);
  engine::RectTransform* track =
      FixedPanel("Rewind scrub track", *hudRewindPanel, {0.12f, 0.17f, 0.2f, 0.95f}, 0.07f, 0.09f, 0.86f, 0.11f);
  hudRewindFill = FixedPanel("Rewind scrub fill", *track, gold, 0, 0, 1, 1);
  hudRewindHead = FixedPanel("Rewind playhead", *track, {1, 0.96f, 0.82f, 1}, 0.98f, -0.35f, 0.024f, 1.7f);
  hudRewindPanel->Owner().SetActive(false);
}

void TikoGame::StartRewindHud(double fromTime, double toTime) {
  if (hudRewindPanel == nullptr) return;
  hudRewindStarted = engine::Time::UnscaledTime();
  hudRewindFrom = fromTime;
  hudRewindTo = toTime;
  hudRewindTitle->SetText("◄◄  ZURÜCKSPULEN · −0,8 s  (" + Duration(fromTime) + " → " + Duration(toTime) + ")");
  int combo = session ? session->Combo() : 0;
  hudRewindSub->SetText(combo <= 0 ? "KACHEL GOLDEN GEHEILT · ZURÜCK IN DEINEN FLOW"
                                   : "KACHEL GOLDEN GEHEILT · " + std::to_string(combo) + "er KOMBO BLEIBT ERHALTEN");
  // The panel must be active before the update below, which returns early on an inactive one.
  // Passing 0 draws the full fill at once, without waiting for a clock-driven update.
  hudRewindPanel->Owner().SetActive(true);
  UpdateRewindHud(0);
}

// A negative progressOverride takes progress from the clock. Zero or more pins the fill at that
// progress, fully opaque and without expiry.
void TikoGame::UpdateRewindHud(float progressOverride) {
  if (hudRewindPanel == nullptr || !hudRewindPanel->Owner().ActiveSelf()) return;
  float t = std::clamp(progressOverride, 0.0f, 1.0f), alpha = 1;
  if (progressOverride < 0) {
    float age = engine::Time::UnscaledTime() - hudRewindStarted;
    if (age >= kGoneAt || hudRewindStarted < 0) {
      ClearRewindHud();
      return;
    }
    t = std::clamp(age / kRewindSeconds, 0.0f, 1.0f);
    // The fade covers the last 0.3 s: at age 1.2 the step receives 0.15 / 0.3 = 0.5. The fill has
    // already stopped at 0.92 s.
    if (age > kOpaqueUntil) alpha = 1 - FailureStep((age - kOpaqueUntil) / (kGoneAt - kOpaqueUntil));
  }
  float e = 1 - FailureStep(t);
  Anchor(*hudRewindFill, 0, 0, std::max(0.03f, e), 1);
  // The head is 0.024 wide around the fill's edge, clamped to stay on the track: 0.98 to 1 at e =
  // 1, and 0 to 0.02 at e = 0.
  Anchor(*hudRewindHead, std::clamp(e - 0.012f, 0.0f, 0.98f), -0.35f, std::clamp(e + 0.012f, 0.02f, 1.0f), 1.35f);
  hudRewindGroup->SetAlpha(alpha);
}

void TikoGame::ClearRewindHud() {
  // A negative start marks the banner as not running, which the clock-driven update tests for.
  hudRewindStarted = -100;
  if (hudRewindPanel != nullptr) hudRewindPanel->Owner().SetActive(false);
}

}  // namespace tiko

// The ways on from the revive page: the revive itself (paid with a lounge voucher or with V; the
// session rewinds, the stage plays its rewind and the audio resumes after the count-in),
// practising the failed spot, the restart, and ending the failed run with the record exit that
// flies the record into the failed-run result.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/Log.h"
#include "core/chart/MedleyPlan.h"
#include "core/session/RhythmSession.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/run/TikoFailureMotion.h"
#include "game/run/TikoRecordView.h"
#include "game/run/TikoReviveReveal.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

// Leads from a knocked-out run either back into play or out of it. ReviveRun takes the audio
// focus, settles the payment, rewinds the session and leaves the count-in to the frame loop
// through the resuming flag. The practice paths turn the moment of the miss into a window on the
// song's recording, stop the run and request a practice start. EndFailedRun picks between the
// plain ending overlay and ExitRecordSequence, which spins the record, finishes the run and then
// flies the same record onto the result page. The exitRunning flag keeps pausing and the revive
// page away during the spin.
constexpr const char* kSystemPause = "Pausiert · Anruf oder Systemton";
constexpr const char* kPaymentFailed = "V konnten nicht sicher gespeichert werden. Bitte erneut versuchen.";
constexpr double kPracticeWindow = 30;
constexpr float kStepCap = 1.0f / 30;
constexpr float kFlightSeconds = 0.55f;

// A frame counts for at most 1/30 s, so a long hitch slows the animation instead of skipping part
// of it. Unscaled time is used, so the game's time scale has no effect on it.
float Step() { return std::min(engine::Time::UnscaledDelta(), kStepCap); }

void SetGroupAlpha(const engine::Ref<engine::CanvasGroup>& group, float alpha) {
  if (group) group->SetAlpha(alpha);
}

// A rectangle's centre and size in the canvas's own units.
struct CanvasPlace {
  engine::Vector2 centre, size;
};

// Takes two opposite corners into canvas space and measures their middle from the canvas centre,
// as centred anchors need it. Corners at (100, 200) and (300, 600) on a canvas centred on 0 give
// centre (200, 400) and size (200, 400).
CanvasPlace PlaceOn(engine::RectTransform& canvas, engine::RectTransform& rect) {
  std::array<engine::Vector3, 4> corners = rect.WorldCorners();
  engine::Vector2 low = canvas.WorldToLocal(corners[0]), high = canvas.WorldToLocal(corners[2]);
  engine::Vector2 centre = (low + high) * 0.5f - canvas.GetRect().Center();
  return {centre, {std::fabs(high.x - low.x), std::fabs(high.y - low.y)}};
}

}  // namespace

void TikoGame::ReviveRun() {
  // The busy flag stops a second payment from starting while one is under way; the other tests
  // require a settled knock-out whose overlay is gone.
  if (reviveBusy || failureTransition || !playing || !session || !session->KnockedOut()) return;
  reviveBusy = true;
  // The audio focus comes before the payment, so nothing is spent on a revive whose sound could
  // not return.
  if (!audioFocus->Acquire()) {
    reviveBusy = false;
    PauseForSystem(kSystemPause);
    return;
  }
  bool paid = false;
  try {
    // A voucher for this very knock-out is used before V. The V key carries the run and the number
    // of revives so far, so the first revive of run r7 is "v:revive:r7:0" and the next ends in 1.
    paid = LoungeReviveReady()
               ? profile->ConsumeLoungeRevive(LoungeContext(), true)
               : profile->SpendRevive("v:revive:" + runId + ":" + std::to_string(revivesUsed), revivesUsed, true);
  } catch (const std::exception& error) {
    // A throw leaves paid false, so the page comes back with this message and the run stays
    // knocked out.
    reviveError = kPaymentFailed;
    LogWarning(reviveError + " " + error.what());
  }
  reviveBusy = false;
  if (!paid) {
    ShowRevive(false);
    return;
  }
  // The failed note and its time are read before Revive() moves the session back; the stage and
  // the HUD need both ends of the rewind.
  int index = session->FailureIndex();
  double from = session->FailureTime();
  double to = session->Revive();
  // Counted after the payment, because the key and the voucher context were built with the old
  // number. From here on the used context no longer matches.
  ++revivesUsed;
  reviveError.clear();
  CancelFailurePresentation();
  stage->MarkFailure(-1);
  stage->RewindPresentation();
  stage->BeginRewind(*session, index, from, to);
  StartRewindHud(from, to);
  celebration->Gain = profile->volume;
  celebration->Cue("rewind", 1);
  Haptic(3);
  // The audio restarts at the rewound time. Input stays off until DriveRun sees the count-in end
  // and clears resuming.
  audioClock->ResumeAt(to);
  resuming = true;
  paused = false;
  menu->Owner().SetActive(false);
  hud->Owner().SetActive(true);
  resumeText->SetText("3");
  shownScore = shownCombo = shownJudged = -1;
  UpdateLiveScore();
}

void TikoGame::PracticeFailure() {
  // The time is read before StopGameplay ends the run it belongs to.
  double t = session ? session->FailureTime() : 0;
  if (gigPlan && gigSongs.size() == 3) return PracticeGigFailure(t);
  const Song* song = SelectedSong();
  // A song without full charts keeps its arcade cut: the window then lies on the arcade chart.
  bool full = song != nullptr && song->fullCharts.has_value() && !song->fullCharts->empty();
  double source = t, length = chart ? chart->duration : 0;
  if (full && chart) {
    // A full chart may begin inside the recording, so its offset is added: a miss at 25 s on a
    // chart starting at 40 s lies at 65 s, and the window is 50 to 80 s.
    source = chart->source_start + t;
    length = chart->source_duration > 0 ? chart->source_duration : song->duration;
  }
  StopGameplay();
  // The window now lies on the full recording, so the start requested below must not pick the
  // arcade cut.
  if (full) profile->arcadeMode = false;
  std::tie(practiceFrom, practiceUntil) = SpotWindow(source, length);
  RequestSelectedStart(true, false);
}

// A spot of the medley is practised in the song its segment came from, at its place in that
// song's recording.
void TikoGame::PracticeGigFailure(double t) {
  const auto segment = static_cast<std::size_t>(std::clamp(gigPlan->SegmentAt(t), 0, 2));
  // A copy, because the song is still needed after StopGameplay.
  const Song song = gigSongs[segment];
  // Medley time becomes song time. For a segment that starts at 60 s in the medley and was cut
  // from 45 s, a miss at 72 s lies at 57 s of the song.
  const double source = gigPlan->SourceStarts()[segment] + (t - gigPlan->Starts()[segment]);
  StopGameplay();
  const int index = CatalogIndexOf(song.id);
  if (index < 0) return MainMenu();  // the song left the catalog: nothing to practise it on
  songIndex = index;
  profile->arcadeMode = false;
  std::tie(practiceFrom, practiceUntil) = SpotWindow(source, song.duration);
  RequestSelectedStart(true, false);
}

// Puts 30 s around the spot and shifts the window at either end instead of shortening it. With a
// length of 200 s, spot 100 gives 85 to 115, spot 5 gives 0 to 30 and spot 195 gives 170 to 200. A
// song of 20 s is taken whole.
std::pair<double, double> TikoGame::SpotWindow(double source, double length) {
  double from = std::max(0.0, std::min(length - kPracticeWindow, source - kPracticeWindow / 2));
  return {from, std::min(length, from + kPracticeWindow)};
}

void TikoGame::RestartFailedRun() {
  if (gigActive) return RestartDailyGig();
  RequestSelectedStart(false, false);
}

void TikoGame::EndFailedRun() {
  if (!playing || !session || !session->KnockedOut() || exitRunning) return;
  // The record flight needs the revive page with its record; gigs, radio jams and other pages end
  // through the overlay, which also finishes the run.
  if (shellPage != "revive" || !reviveRecord || gigActive || radioActive) {
    PresentFailure(true);
    return;
  }
  StartRoutine(ExitRecordSequence());
}

engine::Routine TikoGame::ExitRecordSequence() {
  exitRunning = true;
  engine::Ref<TikoRecordView> record = reviveRecord;
  float progress = RunProgress(session->FailureTime());
  bool reduced = reducedEffects();
  // The buttons are switched off before they fade, so a late touch cannot start a revive or a
  // restart during the exit.
  if (reviveControls) {
    reviveControls->SetBlocksRaycasts(false);
    reviveControls->SetInteractable(false);
  }
  if (reviveRoot) {
    if (auto* reveal = reviveRoot->Owner().GetComponent<TikoReviveReveal>()) reveal->Finish();
  }
  if (!reduced) audioClock->SpinDown(session->FailureTime(), 1, profile->volume);
  celebration->Gain = profile->cueVolume * profile->volume;
  engine::Ref<engine::CanvasGroup> title;
  if (reviveRoot) {
    engine::RectTransform& root = *reviveRoot;
    engine::RectTransform* holder = engine::RectTransform::Of(*engine::Object::Create("Exit title", &root.Owner()));
    holder->Stretch();
    title = holder->Owner().AddComponent<engine::CanvasGroup>();
    title->SetAlpha(0);
    engine::Vector2 min{0, 0}, max{1, 1};
    engine::Text* heading = SketchText("Auftritt beendet", *holder, min, max, 104, true, {1, 0.925f, 0.784f, 1}, 0,
                                       1290, 1080, 1420, engine::TextAnchor::MiddleCenter);
    auto* shadow = heading->Owner().AddComponent<engine::Shadow>();
    shadow->SetEffectColor({0.9f, 0.55f, 0.2f, 0.55f});
    shadow->SetEffectDistance({0, -4});
    SketchText(std::to_string(static_cast<int>(std::nearbyint(progress * 100))) + " % geschafft", *holder, min, max, 46,
               false, SketchGold, 0, 1428, 1080, 1484, engine::TextAnchor::MiddleCenter);
  }
  float T = reduced ? 0.35f : 1.0f;
  for (float t = 0; t < T;) {
    co_await engine::NextFrame{};
    t += Step();
    float u = std::min(t / T, 1.0f);
    // The turn eases out: halfway through the time the record stands at 270 degrees. It ends on a
    // full turn, so the reset to 0 after the loop shows no jump.
    if (!reduced && record) record->SetSpin((1 - (1 - u) * (1 - u)) * 360);
    // The old controls get their whole fade within the first quarter second, and the title starts
    // at 0.3 s, so the two do not overlap.
    float away = 1 - FailureStep(4 * t);
    SetGroupAlpha(reviveControls, away);
    SetGroupAlpha(reviveHeading, away);
    SetGroupAlpha(revivePercent, away);
    SetGroupAlpha(title, FailureStep((t - 0.3f) / 0.35f));
  }
  if (record) record->SetSpin(0);
  co_await engine::WaitRealSeconds{reduced ? 0.15 : 0.25};
  engine::RectTransform* canvasRect = engine::RectTransform::Of(canvas->Owner());
  engine::Ref<engine::RectTransform> lifted;
  CanvasPlace start{};
  if (!reduced && record) {
    engine::RectTransform* rect = record->Rect;
    // The place is measured before the record changes its parent. Under the canvas it no longer
    // belongs to the revive page, so it can stay in view while Finish changes the page.
    start = PlaceOn(*canvasRect, *rect);
    rect->Owner().SetParent(&canvas->Owner(), true);
    rect->Owner().SetAsLastSibling();
    // With both anchors in the centre, the size delta is the plain size and the position counts
    // from the canvas centre, which are the two values PlaceOn returns.
    rect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    rect->SetSizeDelta(start.size);
    rect->SetAnchoredPosition(start.centre);
    lifted = rect;
  }
  // The protected part ends here. No wait follows until Finish has run, so no other frame can come
  // between.
  exitRunning = false;
  audioClock->StopSpin();
  CancelFailurePresentation();
  stage->MarkFailure(-1);
  // Set before Finish, so that the run is already marked as broken off when it is closed.
  abortedRun = true;
  paused = false;
  Finish();
  if (!lifted) co_return;
  engine::Ref<TikoRecordView> target = resultRecord;
  if (!target) {
    engine::Object::Destroy(&lifted->Owner());
    co_return;
  }
  // The page's own record is hidden while the lifted one flies, or the player would see two.
  target->SetAlpha(0);
  // The layout is brought up to date first, since the flight measures its goal from the target's
  // present corners.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(*canvasRect);
  for (float a = 0; a < kFlightSeconds;) {
    co_await engine::NextFrame{};
    a += Step();
    // Either record can vanish during a wait, for example when the page changes; the lines after
    // the loop then tidy up whichever is left.
    if (!lifted || !target) break;
    // The goal is measured again each frame, so the flight still lands if the target moves
    // meanwhile.
    CanvasPlace goal = PlaceOn(*canvasRect, *target->Rect);
    float e = FailureStep(a / kFlightSeconds);
    lifted->SetAnchoredPosition(start.centre + (goal.centre - start.centre) * e);
    lifted->SetSizeDelta(start.size + (goal.size - start.size) * e);
    if (auto* view = lifted->Owner().GetComponent<TikoRecordView>()) view->SetAlpha(1);
  }
  if (target) target->SetAlpha(1);
  if (lifted) engine::Object::Destroy(&lifted->Owner());
}

}  // namespace tiko

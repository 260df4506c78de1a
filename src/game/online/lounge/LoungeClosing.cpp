// The lounge's tasks and its ways out: the stem load and the radio line (both guarded by the
// lounge's ticket), the credit of a complete minute, the fade back into a revived run, leaving
// without credit, and the wallet's lounge card.

#include <algorithm>

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Json.h"
#include "base/Log.h"
#include "core/chart/ChartData.h"
#include "core/online/LiveLoungeSession.h"
#include "core/session/RhythmSession.h"
#include "engine/app/App.h"
#include "engine/app/Time.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/web/WebClient.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoAudioFocus.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/online/lounge/LoungeTexts.h"
#include "game/online/lounge/TikoLoungeAudio.h"
#include "game/results/ResultParts.h"
#include "game/results/TikoAwardStudios.h"
#include "game/results/TikoRewardMotion.h"
#include "game/shell/TikoGame.h"
#include "game/stage/TikoStage.h"
#include "profile/TikoProfile.h"

namespace tiko {

using engine::RectTransform;
using engine::TextAnchor;
using namespace lounge;

namespace {

// The limits hold for each request, not for the whole hint: two timeouts in a row take about 16 s.
constexpr double kRadioSeconds = 8;
constexpr std::int64_t kRadioLimit = 64 * 1024;
constexpr float kFadeSeconds = 0.6f;

struct LoungeRadioData {
  std::string title;
  std::string artist;

  template <class F>
  void Fields(F& f) {
    f("title", title);
    f("artist", artist);
  }
};

// Empty text counts as blank too, since the search then finds nothing and returns npos.
bool Blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

}  // namespace

// ---- Tasks ----

engine::Routine TikoGame::LoadLounge(std::int32_t ticket, std::string bed, std::string drums, bool local,
                                     double start) {
  TikoLoungeAudio* player = loungeAudio;
  if (player == nullptr) co_return;
  co_await player->Load(std::move(bed), std::move(drums), local);
  // Loading can span many frames. Closing the lounge meanwhile destroys the player and raises the
  // ticket, so this test must come before the player pointer is touched again.
  if (ticket != loungeTicket || !lounge) co_return;
  if (!player->Ready()) {
    loungePaused = true;
    if (loungeStatus != nullptr) loungeStatus->SetText(kNotReady);
    // With no music there is nothing to resume, so the tap is switched off and the status text
    // sends the player back.
    if (loungeTap != nullptr) loungeTap->SetInteractable(false);
    co_return;
  }
  // Ready in the background or without focus: the place is kept, and a tap plays from there.
  player->Cue(start);
  // Acquire comes last in the chain, so audio focus is not requested while the lounge is in the
  // background.
  if (loungeForeground && audioFocus != nullptr && audioFocus->Acquire()) {
    player->Begin(start, profile->volume);
    if (loungeStatus != nullptr) loungeStatus->SetText(kPlaying);
    co_return;
  }
  PauseLiveLounge();
}

// Tries the two routes in order and stops at the first usable title. A failed request, a blank
// title or unreadable JSON moves on to the next route; if both fail, the radio line keeps the text
// it had.
engine::Routine TikoGame::LoungeRadioHint(std::int32_t ticket) {
  for (const char* route : {"/api/radio/now", "/api/status"}) {
    engine::WebRequestOptions options;
    options.url = ConfiguredServer().Origin() + route;
    options.timeoutSeconds = kRadioSeconds;
    options.maxBytes = kRadioLimit;
    auto web = engine::App::Current()->Web().Send(std::move(options));
    co_await engine::WaitFor{web};
    // The wait may outlive the lounge, or a new one may have opened with its own label. Either way
    // this old answer must not be written.
    if (ticket != loungeTicket || !lounge || loungeRadio == nullptr) co_return;
    if (!web->Succeeded()) continue;
    try {
      LoungeRadioData data = JsonRead<LoungeRadioData>(web->Body());
      if (Blank(data.title)) continue;
      loungeRadio->SetBestFit(true, 17, 20);
      loungeRadio->SetText("Im 24/7-Radio: " + data.title);
      co_return;
    } catch (const std::exception& error) {
      LogWarning(std::string("Radio-Anzeige ungültig: ") + std::string(ErrorKind(error)));
    }
  }
}

// ---- Completion and credit ----

void TikoGame::CompleteLiveLounge() {
  // Guards against paying twice: loungeClosing covers a way out already under way, Claimed a
  // session already credited.
  if (!lounge || loungeClosing || lounge->Claimed()) return;
  bool credited = false;
  try {
    credited = profile->CreditLounge(lounge.get(), profile->TimeSource().UnixSeconds(), true);
  } catch (const std::exception& error) {
    // loungeClosing is still false here, so after a failed save a later call can try the credit
    // again.
    PauseLiveLounge();
    if (loungeStatus != nullptr) loungeStatus->SetText(kCreditNotSaved);
    LogWarning(std::string("Lounge-Gutschrift: ") + error.what());
    return;
  }
  if (!credited) {
    if (loungeStatus != nullptr) loungeStatus->SetText(kAlreadyCredited);
    return;
  }
  if (loungeTimer != nullptr) loungeTimer->SetText("GESCHAFFT");
  bool revive = lounge->Origin() == LoungeOrigin::Revive;
  // A revive reports the free continue and whether the bonus was earned. Otherwise the credit
  // itself is shown: a Credit() of 10 ends the line with "+10 V".
  std::string status =
      revive ? std::string("Gratis weiter · ") + (lounge->Bonus() ? "+5 Bonus-V" : "Groove-Bonus beim nächsten Mal")
             : "Deine Minute zählt · +" + std::to_string(lounge->Credit()) + " V";
  if (loungeStatus != nullptr) loungeStatus->SetText(status);
  if (revive) {
    // ReturnFromLounge sets loungeClosing itself and gives up at once if it finds it set, so it
    // must not be set before this call.
    StartRoutine(ReturnFromLounge());
    return;
  }
  loungeClosing = true;
  BuildLoungeCredit();
}

void TikoGame::BuildLoungeCredit() {
  if (loungeTap == nullptr) return;
  // The card and the transfer layer are placed beside the tap button, under its parent, so their
  // fractions are relative to that parent.
  RectTransform& content = *RectTransform::Of(*loungeTap->Owner().Parent());
  RectTransform* card =
      FixedPanel("Lounge earned V", content, {0.025f, 0.035f, 0.04f, 0.98f}, 0.12f, 0.4f, 0.76f, 0.315f);
  FinishPanel(*card, true);
  TikoVSeal* seal = AddVSeal(*card, 0.2f, 0.33f, 0.6f, 0.62f);
  seal->SetFill(0);
  engine::Text* amount = Copy("+0 V", *card, 51, 0.05f, 0.1f, 0.9f, 0.21f, true, TextAnchor::MiddleCenter);
  amount->SetColor(gold);
  RectTransform* layer = FixedPanel("Lounge V transfer", content, {0, 0, 0, 0}, 0, 0, 1, 1);
  // The credit is already booked by now. The motion starts from the balance noted before it and
  // only shows the gain, so cutting it short costs nothing.
  loungeReward =
      AddCreditMotion(*card, *seal, *amount, currencyHeader, profile->loungeBalanceBefore, lounge->Credit(), *layer);
  LoungeTapCaption(kBackToVault, true);  // LoungeTap now leaves to the wallet
  if (loungeGroove != nullptr) loungeGroove->SetText("Bereits gutgeschrieben · keine erneute Auszahlung");
  if (loungeCancel != nullptr) results::TextOf(*loungeCancel)->SetText(kBackToVault);
}

// ---- Back into the run ----

engine::Routine TikoGame::ReturnFromLounge() {
  // Only a claimed session may return to the run, and loungeClosing keeps a second fade from
  // starting beside the first.
  if (loungeClosing || !lounge || !lounge->Claimed()) co_return;
  std::int32_t ticket = loungeTicket;
  loungeClosing = true;
  engine::Ref<engine::CanvasGroup> group = menu->Owner().GetOrAddComponent<engine::CanvasGroup>();
  // The run's stage is put back before the fade begins, so it is what appears as the menu turns
  // transparent.
  RestoreLoungeRunStage();
  float started = engine::Time::UnscaledTime();
  while (true) {
    float e = engine::Time::UnscaledTime() - started;
    // A lounge closed or replaced during the fade ends it here. loungeClosing is left alone,
    // because it may already belong to the next lounge.
    if (ticket != loungeTicket || !lounge) {
      if (group) group->SetAlpha(1);
      co_return;
    }
    if (e >= kFadeSeconds) break;
    // An interrupted fade is undone rather than finished: the menu is opaque again and
    // loungeClosing is cleared. The session stays claimed, so this routine can be started afresh
    // without another credit.
    if (!loungeForeground || loungePaused) {
      if (group) group->SetAlpha(1);
      loungeClosing = false;
      PauseLiveLounge();
      co_return;
    }
    float t = e / kFadeSeconds;
    float a = std::clamp(t, 0.0f, 1.0f);
    // The menu eases out on a smoothstep while the music falls in a straight line. At 0.15 s t is
    // 0.25, so alpha is 1 - 0.15625 = 0.84375 and the gain is 0.75 of the volume.
    if (group) group->SetAlpha(1 - (3 * a * a - 2 * a * a * a));
    if (loungeAudio != nullptr) loungeAudio->Gain = (1 - t) * profile->volume;
    co_await engine::NextFrame{};
  }
  if (group) group->SetAlpha(1);
  // The lounge is closed first, so its player is gone and audio focus released before the run
  // resumes.
  CloseLiveLoungeSilently();
  ReviveRun();
}

void TikoGame::RestoreLoungeRunStage() {
  if (!playing || !session) return;
  stage->EndPresentation();
  const Song* selected = SelectedSong();
  const Song* gigSong = gigActive ? GigSegmentSong() : nullptr;
  const Song* shown = gigSong != nullptr ? gigSong : selected;
  // In a gig the artwork follows the current segment's song, while the accent still comes from the
  // selected song, or is empty without one.
  if (shown != nullptr) stage->SetArtwork(SongArtwork(*shown), selected != nullptr ? selected->accent : "");
  if (chart) {
    // Lists the chart lacks are passed as empty ones, so the stage drops whatever it held before.
    stage->SetBeats(std::make_shared<const std::vector<double>>(chart->beat_times.value_or(std::vector<double>{})));
    stage->SetKickTimes(std::make_shared<const std::vector<double>>(chart->kick_times.value_or(std::vector<double>{})));
    stage->SetSections(
        std::make_shared<const std::vector<SongSection>>(chart->sections.value_or(std::vector<SongSection>{})));
  }
  stage->Render(*session, audioClock->VisualNow());
}

// ---- Leaving ----

void TikoGame::CancelLiveLounge() {
  if (!lounge) return;
  // The origin is read before closing, which resets the lounge.
  bool revive = lounge->Origin() == LoungeOrigin::Revive;
  CloseLiveLoungeSilently();
  if (!revive) return WalletScreen();
  RestoreLoungeRunStage();
  ShowRevive(false);
}

// The shared teardown for every way out in this file; a second call does nothing. It pays no
// credit, so any credit must be booked before it.
void TikoGame::CloseLiveLoungeSilently() {
  if (!lounge) return;
  // The load routine works on the player, so it is stopped before the player is destroyed below.
  if (loungeLoading.IsRunning()) StopRoutine(loungeLoading);
  loungeLoading = {};
  if (auto* group = menu->Owner().GetComponent<engine::CanvasGroup>()) group->SetAlpha(1);
  lounge->Cancel();
  lounge.reset();
  loungeClosing = false;
  // Tasks still waiting compare their own ticket with this one and end when they resume.
  ++loungeTicket;
  if (loungeAudio != nullptr) {
    loungeAudio->Stop();
    engine::Object::Destroy(&loungeAudio->Owner());
    loungeAudio = nullptr;
  }
  // These pointers refer to parts of the lounge page; cleared, they make later null checks skip
  // the update.
  loungeReward = nullptr;
  loungeTimer = loungeStatus = loungeRadio = loungeGroove = loungeLine = loungeNext = nullptr;
  loungeProgress = loungeGrooveFill = nullptr;
  loungeTap = loungeCancel = nullptr;
  // Writes the real balance, in case a credit motion left the header at a number in between.
  if (currencyHeader != nullptr) currencyHeader->SetText("V " + std::to_string(profile->vBalance));
  if (audioFocus != nullptr) audioFocus->Release();
}

// ---- The wallet's lounge card ----

void TikoGame::UpdateLoungeWalletCard() {
  if (shellPage != "wallet" || walletLoungeButton == nullptr) return;
  // A time already past counts as no wait: 1030 against a clock of 1000 gives 30 seconds, 990
  // gives 0 and enables the button.
  std::int64_t wait = std::max<std::int64_t>(0, profile->loungeNextWalletUtc - profile->TimeSource().UnixSeconds());
  walletLoungeButton->SetInteractable(wait == 0);
  if (walletLoungeCaption != nullptr)
    walletLoungeCaption->SetText(wait > 0 ? "Nächste Session in " + std::to_string(wait) + " Sek."
                                          : "In die Lounge eintauchen  ›");
}

}  // namespace tiko

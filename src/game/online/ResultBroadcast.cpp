// Publishing a finished result in the livestream (a "shout", free, paid back with 10 V once per
// result) through the arena's one pending action: the overlay prepares it, sends or re-checks it
// and shows its outcome. The profile records the action before anything is sent, so V moves only
// with a booked receipt.

#include <exception>

#include "base/Json.h"
#include "base/Log.h"
#include "base/Random.h"
#include "core/online/ArenaRules.h"
#include "core/online/ArenaSubmission.h"
#include "core/radio/RadioEnvelope.h"
#include "engine/app/Time.h"
#include "engine/scene/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/online/TikoArenaClient.h"
#include "game/results/ResultParts.h"
#include "game/results/ResultTexts.h"
#include "game/results/TikoRewardMotion.h"
#include "game/shell/TikoGame.h"
#include "game/ui/TikoMenuMotion.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using engine::RectTransform;
using engine::TextAnchor;

// Real-time seconds between two state refreshes while the overlay is open.
constexpr double BroadcastRefreshSeconds = 30;

// The overlay is refreshed on every update, so equal text is skipped to avoid needless work on the
// label. A null label is accepted.
void SetIfChanged(engine::Text* text, const std::string& value) {
  if (text != nullptr && text->GetText() != value) text->SetText(value);
}

// The cut is recognised from the run's key alone: any key containing ":full-" counts as the full
// song.
bool FullCut(const TikoRun& run) { return run.key.find(":full-") != std::string::npos; }

}  // namespace

// ---- Eligibility ----

bool TikoGame::RadioReportEligible() const {
  // False for every run that is not live radio, not just for implausible radio runs. Callers can
  // therefore combine it with !RadioReportsSupported() to block radio results only.
  if (!lastRun || lastRun->song != "live-radio") return false;
  const TikoRun& run = *lastRun;
  return RadioReportRules::Valid(run.radioSeconds, run.radioActiveSeconds, run.score, run.combo, run.radioHits,
                                 run.misses, run.accuracy);
}

// Support is taken only from a fresh state. When the last state has gone stale, radio reports
// count as unsupported until a refresh succeeds.
bool TikoGame::RadioReportsSupported() const {
  return arenaClient != nullptr && arenaClient->FreshState() && arenaClient->State &&
         arenaClient->State->radioReportVersion > 0;
}

// The common gate for the result page link, the overlay and the submission. A true result also
// guarantees that lastRun is set, which OpenResultBroadcast relies on when it dereferences it.
bool TikoGame::ArenaResultEligible() const {
  if (!lastRun || practice || calibrationRun) return false;
  const TikoRun& run = *lastRun;
  if (run.aborted || run.encore || run.song == "tages-gig") return false;
  if (run.song == "live-radio" && !RadioReportEligible()) return false;
  return run.score > 0 && ArenaRules::Id(run.id);
}

// True only when the pending action is a shout for exactly this run. A waiting shout from an
// earlier run yields false, and the overlay then reports it as a different action.
bool TikoGame::PendingResultBroadcast() const {
  if (!lastRun || profile->arenaPending.kind != "shout") return false;
  try {
    return JsonRead<ArenaSubmission>(profile->arenaPending.json).run == lastRun->id;
  } catch (const std::exception&) {
    return false;  // an unreadable pending action is no shout of this run
  }
}

// ---- Submitting ----

ArenaSubmission TikoGame::ShoutSubmission() const {
  // Requires lastRun to be set; SubmitArena checks that before calling.
  const TikoRun& run = *lastRun;
  ArenaSubmission shout;
  // Every call creates a new transaction id. Repeating an unconfirmed shout must therefore go
  // through the recorded action, as ConfirmResultBroadcast does, and not through a second call
  // here.
  shout.tx = NewGuid();
  shout.run = run.id;
  shout.alias = profile->arenaAlias;
  shout.song = run.song;
  // The clamp keeps the index inside the four difficulty keys: -1 becomes 0 and 7 becomes 3.
  shout.difficulty = difficultyKeys[static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3))];
  bool radio = run.song == "live-radio";
  // Radio is tested first, so the key is searched for the full cut only on other runs.
  shout.mode = radio ? "radio" : FullCut(run) ? "full" : "arcade";
  shout.score = run.score;
  shout.accuracy = run.accuracy;
  shout.combo = run.combo;
  shout.misses = run.misses;
  if (radio) {
    shout.hits = run.radioHits;
    shout.tracks = run.radioTracks;
    shout.seconds = run.radioSeconds;
    shout.activeSeconds = run.radioActiveSeconds;
  }
  // Chat publication is requested only when the player submits from the open overlay.
  shout.publishChat = ResultBroadcastOpen();
  return shout;
}

// Recording comes before sending: the request is stored in the profile by BeginArena, and Send
// receives only the profile. Does nothing while a request is running or another action is pending,
// so an unsettled action is not overwritten.
void TikoGame::SubmitArena(const std::string& kind) {
  if (arenaClient == nullptr || arenaClient->Busy || profile->HasArenaPending()) return;
  // The wish and the bounty are built from the radio picker's selection; only the shout is
  // offered until the picker lands.
  bool recorded = false;
  try {
    // Inside the try block so that a failure while preparing the identity gets the same notice as
    // a failure while recording.
    profile->PrepareArenaIdentity(true);
    if (kind == "shout" && lastRun) {
      ArenaSubmission request = ShoutSubmission();
      recorded = profile->BeginArena(kind, &request, true);
    }
    if (recorded) StartRoutine(arenaClient->Send(*profile));
  } catch (const std::exception& error) {
    arenaClient->Notice("Aktion noch nicht gespeichert · keine V abgebucht.");
    LogWarning(arenaClient->Message + " " + std::string(ErrorKind(error)));
    // Both ways out refresh the overlay, so the notice just set can appear at once.
    RefreshResultBroadcast();
    return;
  }
  if (!recorded) arenaClient->Notice("Aktion konnte nicht vorgemerkt werden · keine V abgebucht.");
  RefreshResultBroadcast();
}

void TikoGame::SubmitArenaResult() {
  if (!ArenaResultEligible()) return;
  // An eligible radio run can still be refused here when the arena state is stale or reports no
  // radio version. The notice explains why and nothing is recorded.
  if (RadioReportEligible() && !RadioReportsSupported()) {
    arenaClient->Notice(RadioBlocked);
    return RefreshResultBroadcast();
  }
  SubmitArena("shout");
}

void TikoGame::ShareArenaResult() {
  // A reward animation still running is skipped before the overlay opens.
  if (rewardMotion != nullptr) rewardMotion->Skip();
  OpenResultBroadcast();
}

// Two paths share the button. A pending shout of this run is sent again as recorded, with its
// transaction id unchanged; otherwise a new one is prepared from the typed name. A result already
// shared is refused first, so it cannot be published twice from here.
void TikoGame::ConfirmResultBroadcast() {
  if (!ResultBroadcastOpen() || arenaClient->Busy || !lastRun || profile->ArenaShared(lastRun->id)) return;
  if (PendingResultBroadcast()) {
    // From now on the status line may show the client's message, which it otherwise holds back as
    // unrelated to this overlay.
    broadcastAttempted = true;
    StartRoutine(arenaClient->Send(*profile));
    return RefreshResultBroadcast();
  }
  const std::string alias = broadcastAlias->GetText();
  bool radioBlocked = RadioReportEligible() && !RadioReportsSupported();
  if (!profile->HasArenaPending() && ArenaRules::SafeAlias(alias) && !radioBlocked) {
    // The new name is kept only with a recorded action: the profile saves both together.
    std::string previous = profile->arenaAlias;
    // The name has to be in the profile before submitting, because ShoutSubmission reads
    // arenaAlias from there.
    profile->arenaAlias = alias;
    broadcastAttempted = true;
    SubmitArenaResult();
    // Either a pending shout or a shared result shows that the action was recorded. If neither
    // holds, the old name returns: with "Mia" stored and "Max" typed, a failed recording leaves
    // "Mia".
    if (!PendingResultBroadcast() && !profile->ArenaShared(lastRun->id)) profile->arenaAlias = previous;
  }
  RefreshResultBroadcast();
}

// ---- The overlay ----

bool TikoGame::ResultBroadcastOpen() const { return resultBroadcast != nullptr; }

// Builds the overlay from lastRun, starts a state refresh and fills the changing texts last.
// Ineligible runs and a second opening are ignored.
void TikoGame::OpenResultBroadcast() {
  if (!ArenaResultEligible() || ResultBroadcastOpen()) return;
  broadcastAttempted = false;
  broadcastReturnArena = false;
  const TikoRun& run = *lastRun;
  bool radio = run.song == "live-radio";
  resultBroadcast = FixedPanel("Result broadcast overlay", *RectTransform::Of(canvas->Owner()),
                               {0.005f, 0.01f, 0.015f, 0.96f}, 0, 0, 1, 1);
  // A transparent layer that takes on the menu's anchors, while the dark panel behind it still
  // covers the full canvas. Touches are ignored on the layer itself.
  resultBroadcastSafe = FixedPanel("Result broadcast safe area", *resultBroadcast, {0, 0, 0, 0}, 0, 0, 1, 1);
  results::IgnoreTouches(*resultBroadcastSafe);
  FollowMenu(*resultBroadcastSafe);
  RectTransform* card =
      FixedPanel("Your moment in the livestream", *resultBroadcastSafe, panelColor, 0.025f, 0.14f, 0.95f, 0.72f);
  FinishPanel(*card, true);
  card->Owner().AddComponent<TikoSheetReveal>()->reduced = profile->reducedEffects;
  // Shares the left edge, width and alignment of the card's full-width lines; only text, size,
  // height and weight vary.
  auto left = [&](const std::string& text, int size, float y, float h, bool strong) {
    return Copy(text, *card, size, 0.06f, y, 0.88f, h, strong, TextAnchor::MiddleLeft);
  };
  left("DEIN MOMENT. DEINE BÜHNE.", 22, 0.91f, 0.05f, true)->SetColor(gold);
  left("Im Livestream posten", 40, 0.82f, 0.09f, true);
  left("Du entscheidest, was du mit der Community teilst.", 23, 0.75f, 0.06f, false)->SetColor(muted);
  // Radio runs take the cover of the selected song, if there is one, and other runs that of the
  // result's song. When no song is found the cover is left out, and a non-radio run falls back to
  // the title stored in it.
  std::optional<Song> song = radio && SelectedSong() != nullptr ? std::optional<Song>(*SelectedSong()) : ResultSong();
  if (song) CoverArt(*card, *song, 0.06f, 0.55f, 0.23f, 0.17f)->Owner().SetName("Broadcast song cover");
  engine::Text* title = Copy(radio  ? "Dein Radio-Jam"
                             : song ? song->title
                                    : run.title,
                             *card, 31, 0.34f, 0.64f, 0.6f, 0.08f, true, TextAnchor::MiddleLeft);
  title->SetBestFit(true, 24, 31);
  std::string cut = radio ? Duration(run.radioSeconds) + " im Radio" : FullCut(run) ? "Voller Song" : "Arcade";
  Copy(difficultyNames[static_cast<std::size_t>(std::clamp(run.difficulty, 0, 3))] + " · " + cut, *card, 23, 0.34f,
       0.58f, 0.6f, 0.05f, false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
  left(results::Grouped(run.score) + " Punkte · " + results::OneDecimal(run.accuracy) + " %", 28, 0.48f, 0.07f, true)
      ->SetColor(gold);
  left("Dein öffentlicher Spielername", 22, 0.42f, 0.05f, false)->SetColor(muted);
  broadcastAlias =
      PlainInput(*card, "Broadcast gamertag", profile->arenaAlias, "Dein Gamertag", 16, 0.06f, 0.33f, 0.88f, 0.08f);
  // Typing re-evaluates the name, so the status and the send button follow each change.
  // RefreshResultBroadcast returns early while broadcastSend is null, which keeps it harmless
  // before the button exists.
  broadcastAlias->onValueChanged.Subscribe([this](const std::string&) { RefreshResultBroadcast(); });
  broadcastStatus = left("", 24, 0.19f, 0.12f, false);
  broadcastStatus->SetColor(cream);
  // The status can contain the client's message, so markup in it is shown literally.
  broadcastStatus->SetRichText(false);
  broadcastReward = left("", 21, 0.14f, 0.05f, false);
  broadcastReward->SetColor(gold);
  broadcastSend = ActionButton(
      "Jetzt veröffentlichen", *card, [this] { ConfirmResultBroadcast(); }, 0.06f, 0.045f, 0.88f, 0.08f, true);
  broadcastSend->Owner().SetName("Confirm result broadcast");
  results::TextOf(*broadcastSend)->SetFontSize(28);
  engine::Button* close = ActionButton(
      "Zurück zum Ergebnis", *resultBroadcastSafe, [this] { CloseResultBroadcast(); }, 0.08f, 0.055f, 0.84f, 0.058f,
      false);
  close->Owner().SetName("Close result broadcast");
  // The first refresh starts right here, so the timer is set a full 30 seconds ahead; otherwise
  // the next update could start another.
  broadcastNextRefresh = engine::Time::RealTime() + BroadcastRefreshSeconds;
  StartRoutine(arenaClient->Refresh());
  RefreshResultBroadcast();
}

// Copies the menu's anchors to the layer. It runs on every update, so the overlay follows when the
// menu area changes, and equal values are not written again.
void TikoGame::FollowMenu(RectTransform& layer) const {
  if (layer.AnchorMin() != menu->AnchorMin()) layer.SetAnchorMin(menu->AnchorMin());
  if (layer.AnchorMax() != menu->AnchorMax()) layer.SetAnchorMax(menu->AnchorMax());
}

// The order of the checks is the priority. A shared result outranks everything, a running request
// outranks a pending one, and problems with the name or radio support matter only when a new shout
// could be made. The chat preview is what remains when nothing stands in the way.
std::string TikoGame::BroadcastStatusLine(bool shared, bool pending, bool nameOk, bool radioBlocked) const {
  const std::string& message = arenaClient->Message;
  if (shared) {
    std::string chat;
    // The loop does not stop at the first hit, so the last matching history entry decides. Without
    // an entry, or with an unknown chat value, the general success text is used.
    for (const ArenaWalletEntry& entry : profile->arenaHistory)
      if (entry.kind == "shout" && entry.run == lastRun->id) chat = entry.chat;
    if (chat == "posted") return "✓ Im Livestream-Chat und Arena-Ticker veröffentlicht.";
    if (chat == "cooldown") return "✓ In der Arena. Der Live-Chat hatte Sendepause.";
    if (chat == "no_live_chat") return "✓ In der Arena. Der Livestream-Chat war nicht verbunden.";
    return "✓ Ergebnis in der Arena veröffentlicht.";
  }
  if (arenaClient->Busy) return "Wird gesendet … bitte kurz warten.";
  if (pending) return message + "\nDu kannst dieselbe Sendung erneut prüfen.";
  if (profile->HasArenaPending()) return "Eine andere Arena-Aktion wartet auf Bestätigung.";
  if (!nameOk) return "Bitte einen Gamertag mit 2–16 Zeichen wählen.";
  if (radioBlocked) return RadioBlocked;
  if (broadcastAttempted && !message.empty()) return message;
  return ChatPreview();
}

// Derives texts and controls afresh from profile, client and input field, keeping no state of its
// own. That makes it fit to call after any event as well as on every update.
void TikoGame::RefreshResultBroadcast() {
  if (!ResultBroadcastOpen() || broadcastSend == nullptr || !lastRun) return;
  bool shared = profile->ArenaShared(lastRun->id), pending = PendingResultBroadcast();
  bool busy = arenaClient->Busy;
  bool nameOk = broadcastAlias != nullptr && ArenaRules::SafeAlias(broadcastAlias->GetText());
  bool radio = lastRun->song == "live-radio";
  bool radioBlocked = RadioReportEligible() && !RadioReportsSupported();
  SetIfChanged(broadcastStatus, BroadcastStatusLine(shared, pending, nameOk, radioBlocked));
  SetIfChanged(broadcastReward,
               shared ? "+10 V bereits gutgeschrieben · Konto: " + std::to_string(profile->vBalance) + " V"
                      : "Kostenlos · +10 V einmal pro veröffentlichtem Ergebnis");
  SetIfChanged(results::TextOf(*broadcastSend), shared    ? "✓ Veröffentlicht"
                                                : busy    ? "Wird gesendet …"
                                                : pending ? "Bestätigung erneut prüfen"
                                                          : "Jetzt veröffentlichen");
  // While busy the button is off; with an idle pending shout it is on, even if the name field
  // would not pass. Only a new shout needs a free action slot, a valid name and, for radio, a
  // supported report.
  bool enabled =
      !shared &&
      ((busy || pending) ? !busy : !profile->HasArenaPending() && nameOk && (!radio || RadioReportsSupported()));
  if (broadcastSend->IsInteractable() != enabled) broadcastSend->SetInteractable(enabled);
  // The name is locked once a shout is recorded, since that request already carries its alias.
  bool editable = !shared && !pending && !busy;
  if (broadcastAlias != nullptr && broadcastAlias->IsInteractable() != editable)
    broadcastAlias->SetInteractable(editable);
}

// Stays true for 0.35 seconds after the last update that saw the field being edited. The clock is
// the unscaled one, so slowed or paused game time does not stretch this span.
bool TikoGame::BroadcastNameEdited() const {
  return broadcastAlias != nullptr &&
         (broadcastAlias->IsBeingEdited() || engine::Time::UnscaledTime() < broadcastEditingUntil);
}

// Runs the overlay's regular work and returns at once when it is closed. The edit window is
// extended on every update while the field is being edited, so it starts to run out only
// afterwards.
void TikoGame::UpdateResultBroadcast() {
  if (!ResultBroadcastOpen()) return;
  if (broadcastAlias != nullptr && broadcastAlias->IsBeingEdited())
    broadcastEditingUntil = engine::Time::UnscaledTime() + 0.35f;
  FollowMenu(*resultBroadcastSafe);
  double now = engine::Time::RealTime();
  if (now >= broadcastNextRefresh) {
    // Counted from now and not from the missed deadline, so a long pause causes one refresh
    // instead of several. A deadline of 130 noticed at 145 moves to 175.
    broadcastNextRefresh = now + BroadcastRefreshSeconds;
    StartRoutine(arenaClient->Refresh());
  }
  RefreshResultBroadcast();
}

void TikoGame::CloseResultBroadcast() {
  if (!ResultBroadcastOpen()) return;
  engine::Object::Destroy(&resultBroadcast->Owner());
  // The pointers are cleared before another page is opened below, so ResultBroadcastOpen() is
  // already false when that page is built.
  resultBroadcast = resultBroadcastSafe = nullptr;
  broadcastStatus = broadcastReward = nullptr;
  broadcastSend = nullptr;
  broadcastAlias = nullptr;
  if (broadcastReturnArena) {
    // Cleared before leaving, so the return to the arena happens once and does not carry over to
    // the next closing.
    broadcastReturnArena = false;
    return OpenArenaTab();
  }
  // Builds the result page again, so it can reflect what happened in the overlay. Other pages are
  // left as they are.
  if (shellPage == "result") ResultScreen();
  if (shellPage == "radio-result") RadioResultScreen();
}

// ---- Where it is reached from ----

void TikoGame::BuildResultArena(RectTransform& body) {
  // Without an eligible result the page gets no arena link.
  if (!ArenaResultEligible()) return;
  // Beside the narrowed page title, quiet like the page's other header links.
  engine::Button* shout = ActionButton(
      "Live-Arena  ›", body, [this] { ShareArenaResult(); }, 0.59f, 0.905f, 0.255f, 0.041f, false);
  shout->Owner().SetName("Result Live-Arena shout");
  QuietResultButton(*shout, 23);
}

void TikoGame::ArenaSettled(const ArenaReceipt& receipt, std::int32_t before) {
  (void)receipt;
  (void)before;
  // The balance is read from the profile, so it must already be booked there when this is called.
  // The overlay is refreshed as well and can switch to its published state.
  if (currencyHeader != nullptr) currencyHeader->SetText("V " + std::to_string(profile->vBalance));
  RefreshResultBroadcast();
}

// ---- Chat readiness ----

std::string TikoGame::ChatReadiness() const {
  // A missing client or a stale state reads as still being checked, so an old "ready" is not shown
  // as current.
  if (arenaClient == nullptr || !arenaClient->FreshState())
    return "○ Chat-Status wird geprüft · Arena-Ticker separat verfügbar";
  // Without a state the text stays empty, matches none of the cases and ends at the "not
  // available" line.
  const std::string state = arenaClient->State ? arenaClient->State->chat.state : "";
  std::int32_t wait = arenaClient->ChatWaitSeconds();
  if (state == "ready") return "✓ Live-Chat bereit · Veröffentlichung nach Bestätigung";
  // A wait of zero does not count as ready: the text says the status is being checked again until
  // a newer state reports something else.
  if (state == "cooldown")
    return wait > 0 ? "◷ Live-Chat · Sendepause noch " + Duration(wait)
                    : "◷ Sendepause endet · Status wird erneut geprüft";
  if (state == "daily_limit")
    return wait > 0 ? "◷ Chat-Tageslimit · frei in " + Duration(wait)
                    : "◷ Chat-Tageslimit · Status wird erneut geprüft";
  if (state == "quota_paused") return "○ Live-Chat pausiert · API-Tagesbudget erreicht";
  return "○ Chat-Status nicht verfügbar · Arena-Ticker separat verfügbar";
}

// Joins the current chat status with a fixed explanation. The status part includes a countdown in
// some cases, so the line can change from one refresh to the next.
std::string TikoGame::ChatPreview() const {
  return ChatReadiness() +
         "\nDein Ergebnis erscheint im Arena-Ticker. Chat-Status ist eine Momentaufnahme; keine automatische "
         "Warteschlange.";
}

}  // namespace tiko

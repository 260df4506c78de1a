// The save transfer pages: the whole progress goes to a file and back through the app's transfer
// activity, and a restore can be undone from the recovery file. The player's current save is never
// changed until the recovery file is written and the restored profile is saved in its place.

#include <algorithm>

#include "base/Clock.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/Log.h"
#include "core/practice/ApproachPolicy.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/audio/TikoAudioClock.h"
#include "game/audio/TikoCelebrationAudio.h"
#include "game/library/TikoPreview.h"
#include "game/platform/Bridge.h"
#include "game/platform/TikoAppUpdates.h"
#include "game/platform/desktop/DesktopBridges.h"
#include "game/shell/TikoBranding.h"
#include "game/shell/TikoGame.h"
#include "game/shell/TikoPerformance.h"
#include "game/stage/TikoStage.h"
#include "game/stage/TikoStageLyrics.h"
#include "profile/TikoProfileArchive.h"
#include "profile/TikoProfileSnapshot.h"

namespace tiko {
namespace {

// A transfer is a small state machine spread over frames. BeginSaveTransfer starts the platform
// activity and sets transferBusy, UpdateSaveTransfer polls it, and the result is either a message
// or a decoded profile in pendingRestore. An imported file and the recovery file meet in
// ConfirmRestoreScreen, and RestoreSave is the one place that takes pendingRestore over. Every
// step reports through saveTransferMessage and rebuilds the page, so the message has to be set
// before SaveTransferScreen is called.
constexpr const char* kRecoveryFile = "tiko-before-restore.json";
constexpr const char* kChooseFile = "Wähle die Datei in der Android-Dateiauswahl.";
constexpr const char* kNotOpened = "Sicherung konnte nicht geöffnet werden. Bitte erneut versuchen.";
constexpr const char* kExported = "Sicherung gespeichert · deine Datei ist bereit.";
constexpr const char* kCancelled = "Dateiauswahl abgebrochen · dein Spielstand bleibt erhalten.";
constexpr const char* kRejected =
    "Die Datei konnte nicht als ZELM-Spielstand geprüft werden. Dein Spielstand bleibt erhalten.";
constexpr const char* kRecoveryUnreadable =
    "Die Rückfallsicherung konnte nicht geprüft werden. Dein aktiver Spielstand bleibt erhalten.";
constexpr const char* kNotTakenOver =
    "Die Sicherung konnte nicht übernommen werden. Dein bisheriger Spielstand bleibt aktiv.";
constexpr const char* kRestored = "Spielstand übernommen · willkommen zurück.";
constexpr const char* kRestartForSettings =
    "Spielstand gespeichert. Bitte die App neu öffnen, um alle Einstellungen zu laden.";

// Failures are logged by their kind only: their messages may quote what a file held.
void WarnKind(const char* context, const std::exception& error) {
  LogWarning(std::string(context) + std::string(ErrorKind(error)));
}

// The separator stands between the balance and the record count, which lets one page show a single
// line and another two. Level 7 with 120 V and 3 records and the separator "  ·  " gives "LEVEL 7
// ·  120 V  ·  3 Rekorde".
std::string Summary(const TikoProfile& p, const char* separator) {
  return "LEVEL " + std::to_string(p.Level()) + "  ·  " + std::to_string(p.vBalance) + " V" + separator +
         TikoGame::RecordCount(static_cast<std::int32_t>(p.records.size()));
}

}  // namespace

// Only 1 takes the singular; 0 gives "0 Rekorde".
std::string TikoGame::RecordCount(std::int32_t count) {
  return count == 1 ? "1 Rekord" : std::to_string(count) + " Rekorde";
}

// One fixed name in the profile's own folder, so there is a single recovery slot and not a history
// of saves.
std::string TikoGame::RecoveryPath() const { return profile->DataFolder() + "/" + kRecoveryFile; }

// Draws the state as it is at this moment and does not follow later changes, which is why every
// change of transferBusy or the message ends in a new call.
void TikoGame::SaveTransferScreen() {
  engine::RectTransform* page = Shell("Dein Spielstand", "save-transfer", false);
  if (page == nullptr) return;
  using engine::TextAnchor;
  Copy("Dein Fortschritt gehört dir.", *page, 35, 0, 0.78f, 1, 0.07f, true, TextAnchor::MiddleLeft);
  Copy(
      "Sichere Level, V, Rekorde und deinen Bühnen-Stil in einer Datei. Du kannst die Datei später auf diesem "
      "oder einem anderen Android-Gerät öffnen.",
      *page, 28, 0, 0.58f, 1, 0.17f, false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
  Copy(Summary(*profile, "  ·  "), *page, 29, 0, 0.47f, 1, 0.065f, true, TextAnchor::MiddleLeft)->SetColor(gold);
  Copy(saveTransferMessage, *page, 24, 0, 0.42f, 1, 0.045f, false, TextAnchor::MiddleCenter)->SetColor(gold);
  // The way back is offered only while a recovery file exists. ReviewRecovery checks again, since
  // the file can disappear while the page is open.
  if (FileExists(RecoveryPath()))
    ActionButton(
        "Vorherigen Spielstand prüfen", *page, [this] { ReviewRecovery(); }, 0, 0.345f, 1, 0.055f, false)
        ->Owner()
        .SetName("Review prior save");
  // Export and import both wait for a pending arena action to finish. The same flag exchanges the
  // hint below for the reason the buttons are disabled.
  bool pending = profile->HasArenaPending();
  engine::Button* exportButton = ActionButton(
      "Sicherung speichern", *page, [this] { BeginSaveTransfer(true); }, 0, 0.245f, 1, 0.07f, true);
  exportButton->Owner().SetName("Export save backup");
  engine::Button* importButton = ActionButton(
      "Sicherung öffnen", *page, [this] { BeginSaveTransfer(false); }, 0, 0.155f, 1, 0.07f, false);
  importButton->Owner().SetName("Import save backup");
  for (engine::Button* button : {exportButton, importButton}) button->SetInteractable(!transferBusy && !pending);
  Copy(pending ? "Live-Aktion läuft · bitte zuerst abschließen."
               : "Musik-Downloads werden separat erneut geladen. Live-Zugangsdaten bleiben auf dem jeweiligen Gerät.",
       *page, 22, 0, 0.075f, 1, 0.065f, false, TextAnchor::MiddleCenter)
      ->SetColor(muted);
  ActionButton(
      "Zurück zu den Einstellungen", *page, [this] { BuildStudioSettings(); }, 0, 0.015f, 1, 0.055f, false);
}

// Both directions use the same "begin" call; an import passes an empty payload. The guard repeats
// the condition of the buttons, because a pending action may have started since the page was
// drawn.
void TikoGame::BeginSaveTransfer(bool exporting) {
  if (transferBusy || profile->HasArenaPending()) return;
  try {
    // Encoding comes before any platform call, so a profile that cannot be encoded opens no file
    // dialog and ends in the catch below.
    std::string payload = exporting ? TikoProfileArchive::Encode(*profile) : "";
    if (!transferBridge) transferBridge = Bridge::Find(PlatformClasses::Transfer);
    Bridge::Call<void>(*transferBridge, "begin", {Bridge::CurrentActivity(), exporting, std::move(payload)});
    // Set only once "begin" has returned without an exception. Had it been set earlier, a failed
    // start would need undoing before the buttons could be used again.
    transferBusy = true;
    saveTransferMessage = kChooseFile;
  } catch (const std::exception& error) {
    transferBusy = false;
    saveTransferMessage = kNotOpened;
    WarnKind("Save transfer: ", error);
  }
  // Reached on success and on failure; the rebuilt page shows the new message, and its buttons are
  // disabled if the transfer is running.
  SaveTransferScreen();
}

namespace {

// "clear" after a result was taken; a failing call only costs a warning (the next "begin" starts
// the activity afresh).
void ClearTransfer(PlatformClass& bridge) {
  try {
    Bridge::Call<void>(bridge, "clear");
  } catch (const std::exception& error) {
    WarnKind("Save transfer: ", error);
  }
}

}  // namespace

// Called every frame by UpdateShell. Results are fetched only on the transfer page: after leaving
// it transferBusy stays set, and the waiting result is picked up when the page is opened again.
void TikoGame::UpdateSaveTransfer() {
  if (!transferBusy || !transferBridge || shellPage != "save-transfer") return;
  std::string state, text;
  try {
    // "busy" leaves everything untouched until the next frame. "imported" has a text to fetch,
    // "exported" and "cancelled" have none, and any other state counts as a failure whose error
    // text is shown to the player.
    state = Bridge::Call<std::string>(*transferBridge, "state");
    if (state == "busy") return;
    if (state == "imported")
      text = Bridge::Call<std::string>(*transferBridge, "received");
    else if (state != "exported" && state != "cancelled")
      text = Bridge::Call<std::string>(*transferBridge, "error");
  } catch (const std::exception& error) {
    // A failing call ends the transfer instead of being repeated each frame. The flag falls before
    // the page is drawn, so that its buttons can be used again.
    transferBusy = false;
    saveTransferMessage = kNotOpened;
    WarnKind("Save transfer: ", error);
    ClearTransfer(*transferBridge);
    return SaveTransferScreen();
  }
  transferBusy = false;
  // Becomes true only after a complete decode, so the confirmation page is never opened for a
  // rejected file.
  bool confirm = false;
  if (state == "imported") {
    try {
      // Decode also fills pendingRestoreDate, which the confirmation page shows. The live profile
      // lends its folder and catalog state and is not replaced here.
      pendingRestore =
          TikoProfileArchive::Decode(text, pendingRestoreDate, profile->DataFolder(), profile->CatalogState());
      ClearTransfer(*transferBridge);
      confirm = true;
    } catch (const std::exception& error) {
      // Drops a restore left over from an earlier attempt too, so a rejected file cannot leave an
      // older one ready to be taken over.
      pendingRestore.reset();
      saveTransferMessage = kRejected;
      WarnKind("Save archive rejected: ", error);
    }
  } else {
    saveTransferMessage = state == "exported" ? kExported : state == "cancelled" ? kCancelled : text;
  }
  ClearTransfer(*transferBridge);
  confirm ? ConfirmRestoreScreen() : SaveTransferScreen();
}

// Feeds the recovery file into the same confirmation as an imported one. Missing, too large,
// unreadable or invalid all end in the one catch block, with the same message and no pending
// restore.
void TikoGame::ReviewRecovery() {
  try {
    const std::string path = RecoveryPath();
    if (!FileExists(path)) throw IoError(path, "no recovery file");
    // The length is tested before anything is read, so an oversized file is never loaded. ReadText
    // is given the same limit, which also covers a file that grows in between.
    if (static_cast<std::uint64_t>(FileLength(path)) > TikoProfileArchive::MaxBytes)
      throw InvalidData("recovery file too large");
    std::string text = ReadText(path, TikoProfileArchive::MaxBytes);
    pendingRestore =
        TikoProfileArchive::Decode(text, pendingRestoreDate, profile->DataFolder(), profile->CatalogState());
  } catch (const std::exception& error) {
    pendingRestore.reset();
    saveTransferMessage = kRecoveryUnreadable;
    WarnKind("Recovery archive: ", error);
    return SaveTransferScreen();
  }
  ConfirmRestoreScreen();
}

// Needs pendingRestore and returns to the transfer page without it. Up to here nothing has been
// written; the player sees date, level, balance and records of the candidate before deciding.
void TikoGame::ConfirmRestoreScreen() {
  if (!pendingRestore) return SaveTransferScreen();
  engine::RectTransform* page = Shell("Sicherung übernehmen?", "restore-save", false);
  if (page == nullptr) return;
  using engine::TextAnchor;
  // The date is converted with the zone of the live profile's time source, so it reads as local
  // time on this device and not on the one that made the file.
  DateTime local = pendingRestoreDate.ToLocalTime(profile->TimeSource().Zone());
  Copy("Sicherung vom " + FormatGerman(local, "dd.MM.yyyy · HH:mm"), *page, 31, 0, 0.76f, 1, 0.09f, true,
       TextAnchor::MiddleLeft);
  Copy(Summary(*pendingRestore, "\n"), *page, 41, 0, 0.56f, 1, 0.16f, true, TextAnchor::MiddleCenter)->SetColor(gold);
  Copy(
      "Dieser Spielstand ersetzt deinen aktuellen Fortschritt auf diesem Gerät. Die bisherige Fassung bleibt als "
      "lokale Rückfallsicherung erhalten.",
      *page, 28, 0, 0.35f, 1, 0.17f, false, TextAnchor::MiddleLeft)
      ->SetColor(muted);
  ActionButton(
      "Diesen Spielstand übernehmen", *page, [this] { RestoreSave(); }, 0, 0.2f, 1, 0.075f, true)
      ->Owner()
      .SetName("Confirm save restore");
  ActionButton(
      "Meinen Spielstand behalten", *page,
      [this] {
        // Keeping the current save discards the candidate at once, so a later restore has to read
        // its file again.
        pendingRestore.reset();
        SaveTransferScreen();
      },
      0, 0.09f, 1, 0.065f, false)
      ->Owner()
      .SetName("Cancel save restore");
}

// Refused during a song or its preparation, when the profile is in use. Storing and applying are
// two separate attempts: the first either takes effect or leaves the old save, while the second
// can fail without endangering what has been stored.
void TikoGame::RestoreSave() {
  if (!pendingRestore || playing || preparing) return;
  try {
    // Has to change the candidate before its fields are copied, or the live profile would take
    // over the device identity from the file.
    TikoProfileArchive::RetainDeviceIdentity(*pendingRestore, *profile);
    // The current save is secured before the first change to it. If this throws, nothing has been
    // replaced yet. When the candidate itself came from the recovery file it is already in memory,
    // so writing the file here does not lose it, and the undo can in turn be undone.
    TikoProfileArchive::WriteRecovery(*profile, RecoveryPath());
    // The live profile object stays (every service holds it, with its folder, clock, catalog
    // state and save hooks); only its stored fields change, and a failed save puts them back.
    TikoProfileSnapshot::Guard(*profile, nullptr, [this] {
      CopyStoredFields(*pendingRestore, *profile);
      profile->ReindexLedger();
      profile->Save();
    });
    pendingRestore.reset();
    // The running clock takes the restored offset here; ApplyRestoredSettings does not touch it.
    if (audioClock != nullptr) audioClock->Clock.OffsetSeconds = profile->offset;
  } catch (const std::exception& error) {
    saveTransferMessage = kNotTakenOver;
    WarnKind("Restore not saved: ", error);
    return SaveTransferScreen();
  }
  // From here on the restored save is on disk. An error no longer means the old save is active, so
  // the message asks for a restart instead of promising the previous state.
  try {
    ApplyRestoredSettings();
    saveTransferMessage = kRestored;
  } catch (const std::exception& error) {
    saveTransferMessage = kRestartForSettings;
    WarnKind("Restored settings require restart: ", error);
  }
  SaveTransferScreen();
}

// Copying the fields does not reach services that hold their own values, so each is told
// separately. Services may be null and are then skipped. A new setting with a running copy has to
// be added here, or a restore would show it only after a restart.
void TikoGame::ApplyRestoredSettings() {
  profile->approach = ApproachPolicy::Normalize(profile->approach);
  if (stage != nullptr) {
    stage->ApproachSeconds = profile->approach;
    stage->ReducedEffects = profile->reducedEffects;
    stage->SetTheme(profile->stageTheme);
  }
  if (audioClock != nullptr) audioClock->MasterGain = profile->volume;
  // The celebration gain is the product of both volumes, as with the sliders: 0.5 for cues at a
  // master volume of 0.8 gives 0.4.
  if (celebration != nullptr) celebration->Gain = profile->cueVolume * profile->volume;
  auto song = std::find_if(catalog.songs.begin(), catalog.songs.end(),
                           [this](const Song& s) { return s.id == profile->selectedSong; });
  // The profile stores a song id, but the shell works with an index. A song missing from this
  // device's catalog falls back to index 0, as does an empty catalog.
  songIndex = song == catalog.songs.end() ? 0 : static_cast<std::int32_t>(song - catalog.songs.begin());
  // Values from a file can lie outside the range: 7 becomes 3, and -1 becomes 0.
  difficulty = std::clamp(profile->selectedDifficulty, 0, 3);
  ClearScoreKeys();
  ApplyBackstage();
  if (songPreview != nullptr) songPreview->Configure(profile->previews, profile->previewVolume);
  if (performance != nullptr) {
    performance->SetQuality(profile->graphicsQuality);
    performance->SetFrameLimit(profile->limitTo60);
  }
  TikoBranding::Select(profile->branding);
  // A restored refusal of lyrics or of automatic downloads holds at once, not after a restart.
  if (auto* lyrics = Owner().GetComponent<TikoStageLyrics>()) lyrics->Enabled = profile->stageLyrics;
  if (appUpdates != nullptr) appUpdates->SetAutomatic(profile->autoUpdateDownload);
}

}  // namespace tiko

// Offline storage: every catalog song with the space its package files take on the device, a
// running download to pause, and removal of a downloaded song after a confirmation. Removal deletes
// package files only; records, V and unlocks stay in the profile.

#include <exception>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Log.h"
#include "base/NumberFormat.h"
#include "engine/scene/Object.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPackages.h"
#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

constexpr const char* kPaused = "Download pausiert. Mit Alle laden oder beim Song kannst du fortsetzen.";
constexpr const char* kPauseFirst = "Bitte zuerst den Download pausieren.";
constexpr const char* kRemoveFailed = "Der Song konnte nicht vollständig entfernt werden. Bitte erneut versuchen.";

// Decides whether StorageRow offers a size and buttons. A song without a package revision, or with
// chartsOnly set, is shown there as built-in music.
bool MusicPackage(const Song& song) { return !song.packageRevision.empty() && !song.chartsOnly; }

std::int64_t FolderBytes(const std::string& folder) {
  std::int64_t bytes = 0;
  for (const std::string& name : ListFiles(folder)) {
    const std::string path = JoinPath(folder, name);
    // Links are left out, so the length of a file that merely is linked from this folder is not
    // counted as space the song takes.
    if (!IsSymlink(path)) bytes += static_cast<std::int64_t>(FileLength(path));
  }
  return bytes;
}

}  // namespace

std::string TikoGame::PackageRoot() const { return packages != nullptr ? packages->Root() : ""; }

// Sums the song's package folders as they are on disk now. It does not look at chartsOnly, so such
// a package counts towards the total in StorageScreen although its own row shows no size.
std::int64_t TikoGame::OfflineBytes(const Song& song) const {
  if (packages == nullptr || song.packageRevision.empty()) return 0;
  std::int64_t bytes = 0;
  // Listing can throw partway. The error is logged and the folders finished by then still count,
  // so one unreadable folder does not stop the page from being built.
  try {
    for (const std::string& folder : packages->SongFolders(song))
      if (!IsSymlink(folder)) bytes += FolderBytes(folder);
  } catch (const std::exception& error) {
    LogFailure("Offline-Größe unbekannt", error);
  }
  return bytes;
}

// A megabyte is 1048576 bytes here, shown with one decimal in German style: 5767168 bytes become
// "5,5 MB", while 40000 bytes show as "0,0 MB".
std::string TikoGame::Megabytes(std::int64_t bytes) {
  return NumberFormat::German().Format(static_cast<double>(bytes) / 1048576.0, "0.0") + " MB";
}

// Builds the page anew on each call, so sizes and download state are current. The pause button and
// the removal steps set storageMessage first and then call this to show it.
void TikoGame::StorageScreen() {
  if (playing || preparing) return;
  engine::RectTransform* page = Shell("Deine Offline-Songs", "storage", false);
  engine::RectTransform* list = Scroller(*page, 0.11f, 0.85f);
  std::int64_t total = 0;
  for (const Song& song : catalog.songs) total += OfflineBytes(song);
  engine::RectTransform* overview = Row(*list, "Offline overview", 175);
  Copy(Megabytes(total) + " auf deinem Gerät", *overview, 34, 0.05f, 0.54f, 0.9f, 0.36f, true,
       engine::TextAnchor::MiddleLeft)
      ->SetColor(gold);
  Copy("Rekorde, V und Freischaltungen bleiben bei einer Song-Entfernung erhalten.", *overview, 24, 0.05f, 0.09f, 0.9f,
       0.38f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  if (!storageMessage.empty()) {
    engine::RectTransform* message = Row(*list, "Storage message", 120);
    Copy(storageMessage, *message, 26, 0.05f, 0.1f, 0.9f, 0.8f, false, engine::TextAnchor::MiddleLeft)->SetColor(gold);
  }
  // The batch flag is tested too, which keeps the pause row visible when a batch is running but
  // the store is not Busy at that moment.
  if ((packages != nullptr && packages->Busy) || batchDownloading) {
    engine::RectTransform* active = Row(*list, "Active download", 160);
    Copy(packages != nullptr ? packages->Message : "", *active, 28, 0.05f, 0.53f, 0.9f, 0.35f, true,
         engine::TextAnchor::MiddleLeft);
    engine::Button* pause = ActionButton(
        "Download pausieren · Teile behalten", *active,
        [this] {
          batchCancelRequested = true;
          if (packages != nullptr) packages->Cancel();
          storageMessage = kPaused;
          StorageScreen();
        },
        0.05f, 0.08f, 0.9f, 0.35f, false);
    CaptionSize(*pause, 23);
  }
  for (const Song& song : catalog.songs) StorageRow(*list, song);
  ActionButton(
      "Zur Sammlung", *page, [this] { Collection(); }, 0, 0.025f, 1, 0.065f, true);
}

// Adds one song's row. Built-in music gets a lower row and returns before the buttons. A package
// song can be removed if it has bytes on disk, or loaded if it has none and is open; a locked one
// gets no button.
void TikoGame::StorageRow(engine::RectTransform& list, const Song& song) {
  const bool music = MusicPackage(song);
  engine::RectTransform* row = Row(list, song.title, music ? 215 : 155);
  Copy(song.title, *row, 29, 0.05f, 0.7f, 0.9f, 0.23f, true, engine::TextAnchor::MiddleLeft);
  // Zero also comes back without a package store or when listing fails at once, and the row then
  // reads as not downloaded.
  const std::int64_t bytes = music ? OfflineBytes(song) : 0;
  const std::string state = !music       ? "Eingebaute Musik · immer verfügbar"
                            : bytes == 0 ? "Noch nicht auf diesem Gerät"
                                         : Megabytes(bytes) + " · offline gespeichert";
  Copy(state, *row, 23, 0.05f, 0.44f, 0.9f, 0.22f, false, engine::TextAnchor::MiddleLeft)->SetColor(muted);
  if (!music) return;
  engine::Button* button = nullptr;
  if (bytes > 0) {
    // The capture copies the song, so the action does not depend on the catalog entry this row was
    // built from.
    button = ActionButton(
        "Vom Gerät entfernen …", *row, [this, song] { ConfirmRemoveSong(song); }, 0.05f, 0.065f, 0.9f, 0.29f, false);
  } else if (SongOpen(song)) {
    // Only the id is kept, and the catalog index is looked up when the button is pressed.
    const std::string id = song.id;
    button = ActionButton(
        "Laden & spielen", *row, [this, id] { StartCatalogSong(CatalogIndexOf(id)); }, 0.05f, 0.065f, 0.9f, 0.29f,
        false);
  }
  if (button != nullptr) CaptionSize(*button, 22);
}

void TikoGame::ConfirmRemoveSong(const Song& song) {
  // A download may have started since the list was drawn, so the state is tested again here and
  // the player is sent back with a hint to pause first.
  if ((packages != nullptr && packages->Busy) || launchPending || batchDownloading) {
    storageMessage = kPauseFirst;
    StorageScreen();
    return;
  }
  engine::RectTransform* page = Shell("Offline-Song entfernen?", "remove-song", false);
  CoverArt(*page, song, 0.28f, 0.58f, 0.44f, 0.2f);
  Copy(song.title, *page, 37, 0, 0.48f, 1, 0.075f, true, engine::TextAnchor::MiddleCenter);
  Copy(Megabytes(OfflineBytes(song)) +
           " werden auf diesem Gerät freigegeben. Du kannst den Song später wieder laden. Deine Rekorde, V und "
           "Freischaltungen bleiben erhalten.",
       *page, 28, 0, 0.26f, 1, 0.18f, false, engine::TextAnchor::MiddleLeft)
      ->SetColor(muted);
  ActionButton(
      "Offline-Dateien entfernen", *page, [this, song] { RemoveOfflineSong(song); }, 0, 0.15f, 1, 0.07f, true)
      ->Owner()
      .SetName("Confirm offline removal");
  ActionButton(
      "Song behalten", *page, [this] { StorageScreen(); }, 0, 0.055f, 1, 0.065f, false)
      ->Owner()
      .SetName("Cancel offline removal");
}

void TikoGame::RemoveOfflineSong(const Song& song) {
  // Repeats the checks because the confirmation page may have been open for a while. Unlike
  // ConfirmRemoveSong it returns without a message or a new page.
  if (playing || preparing || (packages != nullptr && packages->Busy) || launchPending || batchDownloading) return;
  try {
    // Thrown into the catch below, so a missing store ends in the same message as a failed
    // removal.
    if (packages == nullptr) throw InvalidOperation("No package store");
    packages->RemoveOffline(song);
    // The installed entry goes only after RemoveOffline has returned. If that call throws, the
    // song stays listed as installed.
    installedSongs.erase(song.id);
    SaveInstalledSongs();
    ClearScoreKeys();
    storageMessage = song.title + " entfernt · dein Fortschritt bleibt erhalten.";
  } catch (const std::exception& error) {
    storageMessage = kRemoveFailed;
    LogWarning(std::string("Offline removal: ") + std::string(ErrorKind(error)));
  }
  StorageScreen();
}

}  // namespace tiko

// The page of one song that is not on the device yet: its cover, how much one download is, the
// store's progress, and the button that loads, resumes or plays it.

#include <filesystem>

#include "base/NumberFormat.h"
#include "engine/scene/Object.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/library/TikoPackages.h"
#include "game/library/TikoPreview.h"
#include "game/shell/TikoGame.h"

namespace tiko {

namespace {

constexpr double kMegabyte = 1048576;

}  // namespace

std::string TikoGame::PackageSizeLine(const Song& song) {
  std::int64_t bytes = 0;
  for (const PackageFile& file : song.packageFiles.value_or(std::vector<PackageFile>{})) bytes += file.bytes;
  return "Einmal laden · danach offline spielen\n" +
         NumberFormat::German().Format(static_cast<double>(bytes) / kMegabyte, "0.0") + " MB · " +
         (song.HasExtreme() ? "vier" : "drei") + " Schwierigkeiten";
}

bool TikoGame::StagedBytes(const Song& song) const {
  if (packages == nullptr || song.packageRevision.empty()) return false;
  std::error_code error;
  std::filesystem::path staging = packages->Folder(song) + ".partial";
  for (const auto& entry : std::filesystem::directory_iterator(staging, error))
    if (entry.is_regular_file(error) && entry.file_size(error) > 0) return true;
  return false;
}

std::string TikoGame::PackageStatusText(const Song& song) const {
  // The store speaks of the song it installs; another song's message does not belong here.
  return packages->ActiveId == song.id ? packages->Message : std::string();
}

std::string TikoGame::PackageButtonText(const Song& song) const {
  if (SongReady(song)) return "Spielen";
  if (packages->Busy) return "Wird geladen …";
  // A fresh song offers the download; only staged bytes make it a resume.
  return StagedBytes(song) ? "Download fortsetzen" : "Song herunterladen";
}

void TikoGame::PackageScreen() {
  StopGameplay();
  if (songPreview != nullptr) songPreview->Stop(true);
  engine::RectTransform* page = Shell("Dein neuer Song", "package", false);
  const Song* selected = SelectedSong();
  if (page == nullptr || selected == nullptr || packages == nullptr) return;
  const Song song = *selected;
  CoverArt(*page, song, 0.14f, 0.49f, 0.72f, 0.36f);
  Copy(song.title, *page, 46, 0, 0.4f, 1, 0.07f, true, engine::TextAnchor::MiddleCenter);
  Copy(PackageSizeLine(song), *page, 28, 0, 0.29f, 1, 0.09f, false, engine::TextAnchor::MiddleCenter)->SetColor(muted);
  packageStatus = Copy(PackageStatusText(song), *page, 27, 0, 0.19f, 1, 0.08f, false, engine::TextAnchor::MiddleCenter);
  packageStatus->SetColor(gold);
  packageButton = ActionButton(
      PackageButtonText(song), *page, [this] { PackageMainAction(); }, 0, 0.095f, 1, 0.07f, true);
  ActionButton(
      "Zurück zur Sammlung", *page,
      [this] {
        packages->Cancel();
        Collection();
      },
      0, 0.015f, 1, 0.055f, false);
}

void TikoGame::PackageMainAction() {
  const Song* selected = SelectedSong();
  if (selected == nullptr || packages->Busy) return;
  if (SongReady(*selected)) {
    MainMenu();
    return StartSelected(false, false);
  }
  StartRoutine(InstallSong(*selected));
}

void TikoGame::UpdatePackagePage() {
  const Song* selected = SelectedSong();
  if (selected == nullptr || packages == nullptr) return;
  if (packageStatus) {
    std::string status = PackageStatusText(*selected);
    if (packageStatus->GetText() != status) packageStatus->SetText(status);
  }
  if (!packageButton) return;
  packageButton->SetInteractable(!packages->Busy);
  engine::Text* caption = packageButton->Owner().GetComponentInChildren<engine::Text>();
  std::string text = PackageButtonText(*selected);
  if (caption != nullptr && caption->GetText() != text) caption->SetText(text);
}

}  // namespace tiko

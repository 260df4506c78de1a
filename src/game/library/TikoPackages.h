#pragma once
// The store of downloaded song packages below the data folder's "songs": installs a package into a
// staging folder that survives interruptions, takes every file it can from local copies before it
// downloads anything, checks each file against the manifest and every chart against the song, and
// only then swaps the staging folder into place, so nothing half-downloaded ever plays and the old
// install stays playable until the new one is complete. Answers whether a song's package is ready
// and removes a song's offline files.
//
// An install keeps its files moving on their own: a few downloads run at once, the next one starts
// the moment one ends (between frames too), a received file is checked on a worker at once, and
// a chart is checked against the song by the same worker. The frame only collects what ended.
//
// Crash order of an install: each obtained file is synced; "complete" is written and synced; the
// old folder is moved aside (".invalid-" + ticks), the staging folder renamed into place and
// "songs" synced; then the aside folder is deleted. A store created after a crash puts the newest
// complete aside folder of a missing package folder back and deletes the others.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Event.h"
#include "core/catalog/GameServer.h"
#include "core/catalog/Song.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/Routine.h"

namespace engine {
class WebRequest;
}  // namespace engine

namespace tiko {

// The points an install or a removal passes, reported to `afterStep` as soon as each is reached.
enum class StoreStep {
  StagingMade,      // the staging folder exists
  FileReceiving,    // a download has part of its body (seen by a frame, or when it ends)
  FileObtained,     // a manifest entry is in staging, verified and synced
  CompleteWritten,  // "complete" is written and synced
  MovedAside,       // the old package folder has its ".invalid-" name
  Renamed,          // the staging folder is the package folder and "songs" is synced
  AsideDeleted,     // the old folder is gone
  CheckListSaved,   // "verified-audio.json" was replaced
  RemovalDeleted,   // one file or folder of a removal is deleted
};

class TikoPackages : public engine::Behaviour {
 public:
  TikoPackages(std::string dataFolder, GameServer server);

  std::map<std::string, bool> checkedPackages;
  bool Busy = false;
  float Progress = 0;
  std::string Message;
  std::string ActiveId;
  std::int64_t ReusedAudioBytes = 0;
  std::int64_t DownloadedBytes = 0;
  std::int32_t NetworkAudioFiles = 0;
  bool cancelled = false;
  Event<Song> Installed;
  std::optional<std::map<std::string, std::string>> verifiedAudio;

  // Download limits: connecting, and no byte arriving; no total limit, so a 64 MiB stem on a slow
  // link finishes. Tests lower them.
  double connectSeconds = 30;
  double stallSeconds = 30;
  std::function<void(StoreStep)> afterStep;

  std::string Root() const;
  std::string Folder(const Song& song) const;
  bool Ready(const Song& song);
  // Resumed once per frame; a second call while one runs ends at once.
  engine::Routine Install(Song song, std::function<bool()> canActivate, std::optional<Song> previous);
  void Cancel() { cancelled = true; }
  void RemoveOffline(const Song& song);
  // The folders below Root that hold the song's offline files: its current staging folder and
  // every installed revision of its recording (aside folders fail the id check).
  std::vector<std::string> SongFolders(const Song& song) const;

  // The installed-file check of one manifest entry (".ogg" files through the check list).
  bool InstalledFileValid(const std::string& path, const PackageFile& entry);
  // Puts back or deletes folders that an interrupted install left aside; run at creation.
  void SweepSetAside();

 private:
  struct InstallRun;
  using RunPointer = std::shared_ptr<InstallRun>;
  bool ReadyUnchecked(const Song& song);
  void LoadCheckList();
  void SaveCheckList();
  void Step(StoreStep step) const;
  engine::Routine WaitActive(const std::function<bool()>& canActivate);
  // Moves every manifest entry on until each is in staging, or until a cancel or a failure has
  // let the work in flight end.
  engine::Routine ObtainAll(RunPointer run);
  void Advance(const RunPointer& run);
  void Settle(InstallRun& run, std::size_t index);
  void StartLocal(InstallRun& run, std::size_t index);
  void StartDownloads(const RunPointer& run);
  void StartDownload(const RunPointer& run, std::size_t index);
  void Received(const RunPointer& run, std::size_t index, const engine::WebRequest& done);
  void NoteReceiving(InstallRun& run, std::size_t index, std::int64_t received);
  void ShowProgress(InstallRun& run);
  void CountObtained(InstallRun& run, std::size_t index, bool reused);
  void CheckAndCommit(InstallRun& run);
  void Commit(InstallRun& run);
  void Pause();
  void Fail(const std::string& message);
  // Whether Root holds a folder of the song besides its staging folder.
  bool OtherFolderOf(const std::string& songId, const std::string& staging) const;
  // A package folder of this store that passes the layout checks: inside Root, no link, no
  // subfolder, only known file names. Raises IoError otherwise.
  void CheckLayout(const std::string& folder) const;
  void DeleteFolder(const std::string& folder);
  void DeleteCheckedFolder(const std::string& folder);

  std::string dataFolder_;
  GameServer server_;
};

}  // namespace tiko

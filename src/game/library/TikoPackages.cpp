/*
 * Judges, repairs and deletes package folders on disk. Ready answers from checkedPackages when it
 * can and otherwise checks the marker and then each listed file, with audio going through a saved
 * list of stamps so that large files are not hashed every time. The constructor first sweeps up
 * aside folders, before any package is asked about. Deletions pass CheckLayout before a file is
 * touched, and removal also drops the cached answers.
 */
#include "game/library/TikoPackages.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "core/catalog/SongPackage.h"

namespace tiko {
namespace {

constexpr std::int64_t kMarkerLimit = 128;
constexpr std::uint64_t kCheckListLimit = 16 << 20;

// The only names a package folder may hold; a new kind of package file must be added here, or its
// folder can no longer be removed or restored.
const std::set<std::string>& KnownFiles() {
  static const std::set<std::string> names = {
      "easy.json",        "normal.json",    "hard.json",         "extreme.json", "full-easy.json",
      "full-normal.json", "full-hard.json", "full-extreme.json", "backing.ogg",  "drums.ogg",
      "lyrics.json",      "manifest.json",  "complete"};
  return names;
}

bool IsAudio(const std::string& name) { return name.ends_with(".ogg"); }

}  // namespace

TikoPackages::TikoPackages(std::string dataFolder, GameServer server)
    : dataFolder_(std::move(dataFolder)), server_(std::move(server)) {
  // No afterStep can be set yet, so the deletions of this sweep are not reported.
  SweepSetAside();
}

std::string TikoPackages::Root() const { return SongPackage::SongsFolder(dataFolder_); }

std::string TikoPackages::Folder(const Song& song) const {
  return SongPackage::PackageFolder(dataFolder_, song.packageRevision);
}

void TikoPackages::Step(StoreStep step) const {
  if (afterStep) afterStep(step);
}

// ---- Ready and the installed-file check ----

bool TikoPackages::Ready(const Song& song) {
  // A song without a revision has no package to wait for.
  if (song.packageRevision.empty()) return true;
  if (auto cached = checkedPackages.find(song.packageRevision); cached != checkedPackages.end()) return cached->second;
  bool ready = false;
  try {
    ready = ReadyUnchecked(song);
  } catch (const std::exception& error) {
    // A failure to read says nothing lasting about the package: the next call asks again.
    LogFailure("Songpaket muss erneut geladen werden", error);
    return false;
  }
  // A negative answer is kept too, so files that change on disk later go unnoticed until a commit
  // or a removal updates this entry.
  checkedPackages[song.packageRevision] = ready;
  return ready;
}

bool TikoPackages::ReadyUnchecked(const Song& song) {
  SongPackage::Validate(song.packageRevision, song.packageBase, song.packageFiles, song.chartsOnly, server_);
  const std::string folder = Folder(song);
  const std::string marker = JoinPath(folder, SongPackage::CompleteMarker);
  // The cheap marker checks come first, so an unfinished folder is turned down without hashing its
  // files.
  if (!FileExists(marker) || FileLength(marker) > kMarkerLimit) return false;
  if (ReadText(marker, kMarkerLimit) != song.recordingId) return false;
  for (const auto& entry : *song.packageFiles)
    if (!InstalledFileValid(JoinPath(folder, entry.name), entry)) return false;
  return true;
}

// Charts and other small files are verified on each call. Audio is hashed only if its stamp, made
// from the expected hash, the size and the last write time, differs from the one on the list; a
// stem rewritten at the same length gets a new write time and is hashed again.
bool TikoPackages::InstalledFileValid(const std::string& path, const PackageFile& entry) {
  if (!IsAudio(entry.name)) return SongPackage::Verify(path, entry);
  if (!FileExists(path) || FileLength(path) != entry.bytes) return false;
  if (!verifiedAudio) LoadCheckList();
  const std::string stamp = SongPackage::AudioStamp(entry.sha256, entry.bytes, LastWriteTicks(path));
  if (auto known = verifiedAudio->find(path); known != verifiedAudio->end() && known->second == stamp) return true;
  if (!SongPackage::Verify(path, entry)) {
    verifiedAudio->erase(path);
    return false;
  }
  (*verifiedAudio)[path] = stamp;
  SaveCheckList();
  return true;
}

void TikoPackages::LoadCheckList() {
  // The list exists from here on even if the file is missing or unreadable, so loading is tried
  // only once.
  verifiedAudio.emplace();
  const std::string path = JoinPath(dataFolder_, SongPackage::VerifiedAudioFile);
  try {
    if (!FileExists(path)) return;
    const auto list = JsonRead<VerifiedAudioList>(ReadText(path, kCheckListLimit));
    // Paths and stamps are paired by index, so 3 paths with 2 stamps cannot be matched and the
    // list starts empty.
    if (list.paths.size() != list.stamps.size()) return;
    for (std::size_t i = 0; i < list.paths.size(); ++i) (*verifiedAudio)[list.paths[i]] = list.stamps[i];
  } catch (const std::exception& error) {
    verifiedAudio->clear();
    LogFailure("Prüfliste der Tonspuren wird neu angelegt", error);
  }
}

void TikoPackages::SaveCheckList() {
  try {
    VerifiedAudioList list;
    for (const auto& [path, stamp] : *verifiedAudio) {
      list.paths.push_back(path);
      list.stamps.push_back(stamp);
    }
    WriteTextAtomic(JoinPath(dataFolder_, SongPackage::VerifiedAudioFile), JsonWrite(list),
                    {.temporarySuffix = ".tmp", .keepPrevious = false});
    Step(StoreStep::CheckListSaved);
  } catch (const std::exception& error) {
    // A failed save costs only time: the stems not on the saved list are hashed again after a
    // restart.
    LogFailure("Prüfliste der Tonspuren nicht gespeichert", error);
  }
}

// ---- Aside folders ----

void TikoPackages::SweepSetAside() {
  const std::string root = Root();
  if (!FolderExists(root)) return;
  // revision → aside folder names, oldest first (same-length decimal ticks sort by time).
  std::map<std::string, std::vector<std::string>> aside;
  for (const auto& name : ListFolders(root)) {
    const auto mark = name.find(SongPackage::InvalidSuffix);
    // A name without the suffix is not an aside folder, and one that begins with it names no
    // revision to restore.
    if (mark == std::string::npos || mark == 0) continue;
    aside[name.substr(0, mark)].push_back(name);
  }
  for (auto& [revision, names] : aside) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      // Shorter names count as older, since plain text order would put 1000 before 900.
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    const std::string folder = JoinPath(root, revision);
    // Starting as restored means that nothing is moved back and the aside folders are only
    // deleted: the package folder is already there, or the revision is not fit to be a folder
    // name.
    bool restored = FolderExists(folder) || !SongPackage::SafeId(revision);
    // Newest first, so the latest complete folder is the one put back. If its layout check fails,
    // the next older one gets its turn.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
      const std::string path = JoinPath(root, *it);
      try {
        if (!restored && FileExists(JoinPath(path, SongPackage::CompleteMarker))) {
          CheckLayout(path);
          MovePath(path, folder);
          SyncFolder(root);
          restored = true;
          continue;
        }
        DeleteFolder(path);
      } catch (const std::exception& error) {
        LogFailure("Beiseitegelegtes Songpaket bleibt liegen", error);
      }
    }
  }
}

// ---- Removal ----

void TikoPackages::CheckLayout(const std::string& folder) const {
  if (!IsInsideFolder(Root(), folder) || IsSymlink(folder) || !ListFolders(folder).empty())
    throw IoError(folder, "Unknown package layout");
  for (const auto& name : ListFiles(folder))
    if (!KnownFiles().contains(name) || IsSymlink(JoinPath(folder, name)))
      throw IoError(JoinPath(folder, name), "Unknown package file");
}

// The whole folder is checked before the first file goes, so one unknown file leaves all of it
// untouched.
void TikoPackages::DeleteFolder(const std::string& folder) {
  CheckLayout(folder);
  DeleteCheckedFolder(folder);
  SyncFolder(Root());
}

// Callers must have run CheckLayout on the folder. Only its direct files are deleted, then the
// emptied folder itself.
void TikoPackages::DeleteCheckedFolder(const std::string& folder) {
  for (const auto& name : ListFiles(folder)) {
    DeleteFile(JoinPath(folder, name));
    Step(StoreStep::RemovalDeleted);
  }
  DeleteEmptyFolder(folder);
  Step(StoreStep::RemovalDeleted);
}

std::vector<std::string> TikoPackages::SongFolders(const Song& song) const {
  std::vector<std::string> selected;
  const std::string root = Root();
  if (!FolderExists(root)) return selected;
  for (const auto& name : ListFolders(root)) {
    const std::string path = JoinPath(root, name);
    bool mine = name == song.packageRevision + std::string(SongPackage::PartialSuffix);
    // The prefix alone is not enough: for a song with id "a", the folder "a-b-1" of song "a-b"
    // starts with "a-" too. The recording id in the marker settles it.
    if (!mine && SongPackage::SafeId(name) && name.starts_with(song.id + "-")) {
      const std::string marker = JoinPath(path, SongPackage::CompleteMarker);
      mine = FileExists(marker) && FileLength(marker) <= kMarkerLimit &&
             ReadText(marker, kMarkerLimit) == song.recordingId;
    }
    if (mine) selected.push_back(path);
  }
  return selected;
}

void TikoPackages::RemoveOffline(const Song& song) {
  if (Busy || song.chartsOnly || song.packageRevision.empty()) throw InvalidOperation("Song is currently in use");
  const std::string root = Root();
  const std::vector<std::string> selected = SongFolders(song);
  // All folders are checked before any is deleted, so an unknown layout in the last one cannot
  // leave the removal half done.
  for (const auto& folder : selected) CheckLayout(folder);
  for (const auto& folder : selected) {
    DeleteCheckedFolder(folder);
    // Cuts off the root and its separator: "/d/songs/a-1" under "/d/songs" leaves the revision
    // "a-1".
    checkedPackages.erase(folder.substr(root.size() + 1));
  }
  if (!selected.empty()) SyncFolder(root);
  // The staging folder's name carries a suffix and is no revision, and perhaps no folder was
  // found, so the current revision is erased by itself.
  checkedPackages.erase(song.packageRevision);
}

}  // namespace tiko

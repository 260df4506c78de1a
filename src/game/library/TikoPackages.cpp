#include "game/library/TikoPackages.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/Numbers.h"
#include "base/Time.h"
#include "core/catalog/SongPackage.h"
#include "core/chart/ChartAudit.h"
#include "core/chart/ChartData.h"
#include "engine/app/App.h"
#include "engine/app/Workers.h"
#include "engine/web/WebClient.h"

namespace tiko {
namespace {

constexpr const char* kPauseMessage = "Download pausiert. Du kannst ihn später fortsetzen.";
constexpr const char* kChartMismatch = "Das Notenblatt passt nicht zum Song.";
constexpr std::int64_t kMarkerLimit = 128;
constexpr std::uint64_t kChartLimit = 16 << 20;
constexpr std::uint64_t kCheckListLimit = 16 << 20;

const std::set<std::string>& KnownFiles() {
  static const std::set<std::string> names = {
      "easy.json",        "normal.json",    "hard.json",         "extreme.json", "full-easy.json",
      "full-normal.json", "full-hard.json", "full-extreme.json", "backing.ogg",  "drums.ogg",
      "lyrics.json",      "manifest.json",  "complete"};
  return names;
}

bool IsAudio(const std::string& name) { return name.ends_with(".ogg"); }

// What a job on a worker answered: its value, or what it threw.
struct WorkOutcome {
  bool ok = false;
  std::exception_ptr error;
  std::string Message() const {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
};

// Hashing and copying a stem take far longer than a frame: they run on the shared workers while
// the frames go on (the routine awaits the job).
using WorkJob = std::shared_ptr<engine::Job<bool>>;

WorkJob StartWork(std::function<bool()> work) {
  return engine::Workers::Shared().Run<bool>([work = std::move(work)](const engine::JobBase&) { return work(); });
}

WorkOutcome Outcome(engine::Job<bool>& job) {
  WorkOutcome out;
  try {
    out.ok = job.Result();
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

// A file in staging that verifies is synced at once: nothing may vouch for it before it is on disk.
bool VerifyAndSync(const std::string& path, const PackageFile& entry) {
  if (!SongPackage::Verify(path, entry)) return false;
  SyncFile(path);
  return true;
}

bool CopyVerifyAndSync(const std::string& from, const std::string& to, const PackageFile& entry) {
  CopyFile(from, to, true);
  return VerifyAndSync(to, entry);
}

// Every chart of the staged package belongs to this song and recording and passes the audit.
void CheckCharts(const Song& song, const std::string& staging) {
  static const char* const levels[] = {"easy", "normal", "hard", "extreme"};
  const bool variants[] = {false, true};
  for (bool full : variants) {
    if (full && !song.HasFullCharts()) continue;
    const int levelCount = song.HasExtreme() ? 4 : 3;
    for (int level = 0; level < levelCount; ++level) {
      const std::string name = std::string(full ? "full-" : "") + levels[level] + ".json";
      const std::string path = JoinPath(staging, name);
      if (!FileExists(path)) throw InvalidData(kChartMismatch);
      const auto chart = JsonRead<ChartData>(ReadText(path, kChartLimit));
      const double duration = full ? song.duration : song.PlayDuration();
      const double start = full ? 0 : song.arcadeStart;
      const bool matches = chart.FullSong() == full && chart.song_id == song.id && chart.difficulty == levels[level] &&
                           chart.chart_revision == song.Revision(level, !full) &&
                           chart.source_sha256 == song.recordingId &&
                           std::abs(chart.duration - duration) <= 0.1 + 1e-9 &&
                           std::abs(chart.source_start - start) <= 0.001 + 1e-12 && ChartAudit::Validate(chart).empty();
      if (!matches) throw InvalidData(kChartMismatch);
    }
  }
}

std::int64_t UtcTicksNow() { return DateTime::FromSystemTime(std::chrono::system_clock::now()).Ticks(); }

}  // namespace

// The state of the one running install, kept across frames in the routine's frame.
struct TikoPackages::InstallRun {
  Song song;
  std::function<bool()> canActivate;
  std::optional<Song> previous;
  std::string error;
  std::string staging;
  std::int64_t total = 0;
  std::int64_t complete = 0;
  bool obtained = false;
  bool stop = false;  // cancelled or failed: the entry loop ends
  // Another folder of the same song exists, so a file may be reused from it.
  bool mayReuse = true;
};

TikoPackages::TikoPackages(std::string dataFolder, GameServer server)
    : dataFolder_(std::move(dataFolder)), server_(std::move(server)) {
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
  checkedPackages[song.packageRevision] = ready;
  return ready;
}

bool TikoPackages::ReadyUnchecked(const Song& song) {
  SongPackage::Validate(song.packageRevision, song.packageBase, song.packageFiles, song.chartsOnly, server_);
  const std::string folder = Folder(song);
  const std::string marker = JoinPath(folder, SongPackage::CompleteMarker);
  if (!FileExists(marker) || FileLength(marker) > kMarkerLimit) return false;
  if (ReadText(marker, kMarkerLimit) != song.recordingId) return false;
  for (const auto& entry : *song.packageFiles)
    if (!InstalledFileValid(JoinPath(folder, entry.name), entry)) return false;
  return true;
}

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
  verifiedAudio.emplace();
  const std::string path = JoinPath(dataFolder_, SongPackage::VerifiedAudioFile);
  try {
    if (!FileExists(path)) return;
    const auto list = JsonRead<VerifiedAudioList>(ReadText(path, kCheckListLimit));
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
    LogFailure("Prüfliste der Tonspuren nicht gespeichert", error);
  }
}

// ---- Install ----

void TikoPackages::Pause() {
  Message = kPauseMessage;
  Busy = false;
}

void TikoPackages::Fail(const std::string& message) {
  Message = message;
  Busy = false;
}

engine::Routine TikoPackages::WaitActive(const std::function<bool()>& canActivate) {
  if (!canActivate || canActivate()) co_return;
  co_await engine::WaitUntil{[this, &canActivate] { return cancelled || canActivate(); }};
}

engine::Routine TikoPackages::Install(Song song, std::function<bool()> canActivate, std::optional<Song> previous) {
  if (Busy) co_return;
  cancelled = false;
  Busy = true;
  Progress = 0;
  ActiveId = song.id;
  Message = "Song wird vorbereitet …";
  ReusedAudioBytes = 0;
  DownloadedBytes = 0;
  NetworkAudioFiles = 0;
  InstallRun run{std::move(song), std::move(canActivate), std::move(previous)};

  if (cancelled) co_return Pause();
  co_await WaitActive(run.canActivate);
  if (cancelled) co_return Pause();

  try {
    SongPackage::Validate(run.song.packageRevision, run.song.packageBase, run.song.packageFiles, run.song.chartsOnly,
                          server_);
    run.staging = SongPackage::StagingFolder(dataFolder_, run.song.packageRevision);
    CreateFolders(run.staging);
    run.mayReuse = OtherFolderOf(run.song.id, run.staging);
  } catch (const std::exception& error) {
    co_return Fail(std::string("Song konnte nicht vorbereitet werden. ") + error.what());
  }
  Step(StoreStep::StagingMade);

  for (const auto& entry : *run.song.packageFiles) run.total += entry.bytes;
  for (const auto& entry : *run.song.packageFiles) {
    co_await Obtain(run, entry);
    if (run.stop) break;
    run.complete += entry.bytes;
    Progress = run.total > 0 ? static_cast<float>(static_cast<double>(run.complete) / run.total) : 1.0f;
    Step(StoreStep::FileObtained);
  }

  if (cancelled) co_return Pause();
  if (run.error.empty()) {
    co_await WaitActive(run.canActivate);
    if (cancelled) co_return Pause();
  }
  if (!run.error.empty()) co_return Fail(run.error);
  co_await CheckAndCommit(run);
  Busy = false;
}

engine::Routine TikoPackages::Obtain(InstallRun& run, const PackageFile& entry) {
  run.obtained = false;
  co_await WaitActive(run.canActivate);
  if (cancelled) {
    run.stop = true;
    co_return;
  }
  const std::string target = JoinPath(run.staging, entry.name);
  // Worker rounds cost a frame each: a file that is not staged needs no check.
  if (FileExists(target)) {
    const WorkJob stagedJob = StartWork([target, entry] { return VerifyAndSync(target, entry); });
    co_await engine::WaitFor{stagedJob};
    const WorkOutcome staged = Outcome(*stagedJob);
    if (staged.error) {
      run.error = staged.Message();
      run.stop = true;
      co_return;
    }
    if (staged.ok) co_return CountObtained(run, entry, false);
  }
  co_await TrySiblings(run, entry);
  if (run.obtained || run.stop) co_return;
  if (run.mayReuse) co_await TryReuse(run, entry);
  if (run.obtained || run.stop) co_return;
  co_await Download(run, entry);
}

bool TikoPackages::OtherFolderOf(const std::string& songId, const std::string& staging) const {
  for (const auto& name : ListFolders(Root()))
    if (name.starts_with(songId + "-") && JoinPath(Root(), name) != staging) return true;
  return false;
}

void TikoPackages::CountObtained(InstallRun& run, const PackageFile& entry, bool reused) {
  run.obtained = true;
  if (reused && IsAudio(entry.name)) ReusedAudioBytes += entry.bytes;
}

engine::Routine TikoPackages::TrySiblings(InstallRun& run, const PackageFile& entry) {
  const std::string target = JoinPath(run.staging, entry.name);
  for (const auto& sibling : *run.song.packageFiles) {
    if (sibling.name == entry.name || sibling.sha256 != entry.sha256 || sibling.bytes != entry.bytes) continue;
    const std::string source = JoinPath(run.staging, sibling.name);
    const WorkJob copiedJob = StartWork([source, target, entry] {
      if (!SongPackage::Verify(source, entry)) throw InvalidOperation("skip");
      return CopyVerifyAndSync(source, target, entry);
    });
    co_await engine::WaitFor{copiedJob};
    const WorkOutcome copied = Outcome(*copiedJob);
    if (copied.error) {
      if (copied.Message() != "skip") LogWarning("Geschwisterdatei konnte nicht kopiert werden: " + copied.Message());
      continue;
    }
    if (copied.ok) CountObtained(run, entry, true);
    co_return;  // a copy that fails its check ends the search among siblings
  }
}

engine::Routine TikoPackages::TryReuse(InstallRun& run, const PackageFile& entry) {
  const Song& song = run.song;
  std::string preferred;
  if (run.previous && run.previous->id == song.id && run.previous->webId == song.webId &&
      run.previous->recordingId == song.recordingId)
    preferred = run.previous->packageRevision;
  auto source = std::make_shared<std::optional<std::string>>();
  const WorkJob foundJob = StartWork([source, root = Root(), song, entry, preferred] {
    *source = SongPackage::ReusablePath(root, song.id, song.recordingId, entry, preferred);
    return source->has_value();
  });
  co_await engine::WaitFor{foundJob};
  const WorkOutcome found = Outcome(*foundJob);
  if (found.error) LogWarning("Vorhandene Songdatei konnte nicht wiederverwendet werden: " + found.Message());
  if (!found.ok) co_return;
  const std::string target = JoinPath(run.staging, entry.name);
  const WorkJob copiedJob =
      StartWork([from = **source, target, entry] { return CopyVerifyAndSync(from, target, entry); });
  co_await engine::WaitFor{copiedJob};
  const WorkOutcome copied = Outcome(*copiedJob);
  if (copied.ok) co_return CountObtained(run, entry, true);
  const std::string why =
      copied.error ? copied.Message() : "Die lokale Songdatei konnte nicht sicher übernommen werden.";
  run.error = "Songdatei konnte nicht gespeichert werden. " + why;
  run.stop = true;
}

engine::Routine TikoPackages::Download(InstallRun& run, const PackageFile& entry) {
  const std::string target = JoinPath(run.staging, entry.name);
  // The check of a received file starts on a worker the moment the transfer ends (often between
  // frames), so its result is usually there when the routine looks next; it is only used after
  // the activation check below, as if it had started then.
  auto check = std::make_shared<WorkJob>();
  std::shared_ptr<engine::WebRequest> request;
  try {
    request = engine::App::Current()->Web().Send({.url = run.song.packageBase + entry.name,
                                                  .timeoutSeconds = 0,
                                                  .connectSeconds = connectSeconds,
                                                  .stallSeconds = stallSeconds,
                                                  .maxBytes = entry.bytes,
                                                  .toFile = target,
                                                  .onFinished = [check, target, entry](const engine::WebRequest& done) {
                                                    if (done.Succeeded())
                                                      *check = StartWork(
                                                          [target, entry] { return VerifyAndSync(target, entry); });
                                                  }});
  } catch (const std::exception& error) {
    run.error = std::string("Datei konnte nicht gespeichert werden. ") + error.what();
    run.stop = true;
    co_return;
  }
  if (IsAudio(entry.name)) ++NetworkAudioFiles;
  bool reported = false;
  while (!request->IsFinished()) {
    if (cancelled) {
      request->Abort();
      break;
    }
    const std::int64_t received = request->BytesReceived();
    Progress = static_cast<float>(std::clamp(static_cast<double>(run.complete + received) / run.total, 0.0, 1.0));
    Message = "Song laden · " + std::to_string(static_cast<int>(RoundHalfEven(Progress * 100.0))) + " %";
    if (received > 0 && !reported) {
      reported = true;
      Step(StoreStep::FileReceiving);
    }
    co_await engine::NextFrame{};
  }
  DownloadedBytes += request->BytesReceived();
  if (cancelled) {
    run.stop = true;
    co_return;
  }
  if (request->Failure() == engine::WebFailure::OverCap) {
    run.error = "Die Dateigröße stimmt nicht.";
  } else if (!request->Succeeded()) {
    run.error = "Verbindung unterbrochen. Bereits geladene Teile bleiben erhalten.";
  }
  if (!run.error.empty()) {
    run.stop = true;
    co_return;
  }
  co_await WaitActive(run.canActivate);
  if (cancelled) {
    run.stop = true;
    co_return;
  }
  const WorkJob verifiedJob = *check ? *check : StartWork([target, entry] { return VerifyAndSync(target, entry); });
  co_await engine::WaitFor{verifiedJob};  // no frame's wait when the check is done already
  const WorkOutcome verified = Outcome(*verifiedJob);
  if (verified.ok) co_return CountObtained(run, entry, false);
  run.error = verified.error ? verified.Message() : "Die Datei konnte nicht sicher geprüft werden.";
  run.stop = true;
}

engine::Routine TikoPackages::CheckAndCommit(InstallRun& run) {
  const WorkJob chartsJob = StartWork([song = run.song, staging = run.staging] {
    CheckCharts(song, staging);
    return true;
  });
  co_await engine::WaitFor{chartsJob};
  const WorkOutcome charts = Outcome(*chartsJob);
  try {
    if (charts.error) std::rethrow_exception(charts.error);
    Commit(run);
  } catch (const std::exception& error) {
    Message = std::string("Song konnte nicht gespeichert werden. ") + error.what();
  }
}

void TikoPackages::Commit(InstallRun& run) {
  const Song& song = run.song;
  SyncFolder(run.staging);
  const std::string marker = JoinPath(run.staging, SongPackage::CompleteMarker);
  WriteText(marker, song.recordingId);
  SyncFile(marker);
  SyncFolder(run.staging);
  Step(StoreStep::CompleteWritten);
  const std::string folder = Folder(song);
  std::optional<std::string> aside;
  if (FolderExists(folder)) {
    aside = SongPackage::SetAsideFolder(dataFolder_, song.packageRevision, UtcTicksNow());
    MovePath(folder, *aside);
    Step(StoreStep::MovedAside);
  }
  try {
    MovePath(run.staging, folder);
  } catch (...) {
    // The good old install must not stay hidden under its aside name.
    if (aside) MovePath(*aside, folder);
    throw;
  }
  SyncFolder(Root());
  Step(StoreStep::Renamed);
  checkedPackages[song.packageRevision] = true;
  Message = "Bereit · jetzt auch offline spielbar";
  Progress = 1;
  LogTagged("TIKO_PACKAGE_READY", song.id + " revision=" + song.packageRevision +
                                      " reusedAudioBytes=" + std::to_string(ReusedAudioBytes) +
                                      " networkBytes=" + std::to_string(DownloadedBytes) +
                                      " networkAudioFiles=" + std::to_string(NetworkAudioFiles));
  if (aside) {
    try {
      DeleteFolder(*aside);
      Step(StoreStep::AsideDeleted);
    } catch (const std::exception& error) {
      LogFailure("Altes Songpaket bleibt liegen", error);
    }
  }
  Installed.Raise(song);
}

// ---- Aside folders ----

void TikoPackages::SweepSetAside() {
  const std::string root = Root();
  if (!FolderExists(root)) return;
  // revision → aside folder names, oldest first (same-length decimal ticks sort by time).
  std::map<std::string, std::vector<std::string>> aside;
  for (const auto& name : ListFolders(root)) {
    const auto mark = name.find(SongPackage::InvalidSuffix);
    if (mark == std::string::npos || mark == 0) continue;
    aside[name.substr(0, mark)].push_back(name);
  }
  for (auto& [revision, names] : aside) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    const std::string folder = JoinPath(root, revision);
    bool restored = FolderExists(folder) || !SongPackage::SafeId(revision);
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

void TikoPackages::DeleteFolder(const std::string& folder) {
  CheckLayout(folder);
  DeleteCheckedFolder(folder);
  SyncFolder(Root());
}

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
  for (const auto& folder : selected) CheckLayout(folder);
  for (const auto& folder : selected) {
    DeleteCheckedFolder(folder);
    checkedPackages.erase(folder.substr(root.size() + 1));
  }
  if (!selected.empty()) SyncFolder(root);
  checkedPackages.erase(song.packageRevision);
}

}  // namespace tiko

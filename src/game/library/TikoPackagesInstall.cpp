// The install of TikoPackages: every manifest entry goes its own way (a file already in staging,
// an identical sibling, another installed revision, else a download) and the entries move on side
// by side; the first failure in manifest order is the install's, and nothing that arrived whole is
// thrown away.

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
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
#include "game/library/TikoPackages.h"

namespace tiko {
namespace {

constexpr const char* kPauseMessage = "Download pausiert. Du kannst ihn später fortsetzen.";
constexpr const char* kChartMismatch = "Das Notenblatt passt nicht zum Song.";
constexpr const char* kInterrupted = "Verbindung unterbrochen. Bereits geladene Teile bleiben erhalten.";
constexpr std::uint64_t kChartLimit = 16 << 20;
// Downloads at once: enough that one file's round trip never leaves the link idle, few enough
// that a phone's link is not split into slivers.
constexpr int kParallelDownloads = 4;

bool IsAudio(const std::string& name) { return name.ends_with(".ogg"); }

// What a worker did for one entry: its file is in staging (reused: copied from another file), an
// error ends the install, or neither (it is downloaded). Warnings are logged by the frame. A chart
// in staging that does not belong to the song keeps why in `chartFailure`.
struct EntryWork {
  bool obtained = false;
  bool reused = false;
  std::string error;
  std::vector<std::string> warnings;
  std::optional<std::string> chartFailure;
};

// Hashing, copying and syncing a stem take far longer than a frame: they run on the shared workers
// while the frames go on.
using WorkJob = std::shared_ptr<engine::Job<EntryWork>>;

WorkJob StartWork(std::function<EntryWork()> work) {
  return engine::Workers::Shared().Run<EntryWork>([work = std::move(work)](const engine::JobBase&) { return work(); });
}

// The job's answer; a job the pool dropped at exit ends with its message.
EntryWork TakeWork(engine::Job<EntryWork>& job) {
  try {
    return job.Result();
  } catch (const std::exception& error) {
    EntryWork failed;
    failed.error = error.what();
    return failed;
  }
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

// One chart file a song's package must hold.
struct ChartFile {
  std::string name;
  int level = 0;
  bool full = false;
};

// The arcade cut's levels, and the full song's when it has full charts.
std::vector<ChartFile> ChartFiles(const Song& song) {
  static const char* const levels[] = {"easy", "normal", "hard", "extreme"};
  std::vector<ChartFile> files;
  for (bool full : {false, true}) {
    if (full && !song.HasFullCharts()) continue;
    const int levelCount = song.HasExtreme() ? 4 : 3;
    for (int level = 0; level < levelCount; ++level)
      files.push_back({std::string(full ? "full-" : "") + levels[level] + ".json", level, full});
  }
  return files;
}

// A staged chart belongs to this song and recording and passes the audit.
bool ChartMatches(const Song& song, const ChartData& chart, const ChartFile& file) {
  static const char* const levels[] = {"easy", "normal", "hard", "extreme"};
  const double duration = file.full ? song.duration : song.PlayDuration();
  const double start = file.full ? 0 : song.arcadeStart;
  return chart.FullSong() == file.full && chart.song_id == song.id && chart.difficulty == levels[file.level] &&
         chart.chart_revision == song.Revision(file.level, !file.full) && chart.source_sha256 == song.recordingId &&
         std::abs(chart.duration - duration) <= 0.1 + 1e-9 && std::abs(chart.source_start - start) <= 0.001 + 1e-12 &&
         ChartAudit::Validate(chart).empty();
}

std::optional<ChartFile> ChartOf(const Song& song, const std::string& name) {
  for (ChartFile& chart : ChartFiles(song))
    if (chart.name == name) return std::move(chart);
  return std::nullopt;
}

// What a worker checks of a chart entry once its file is in staging: the song it must belong to.
struct ChartTask {
  std::shared_ptr<const Song> song;
  std::optional<ChartFile> chart;
};

// Why a staged chart does not belong to the song (a file that does not parse keeps its parser's
// message), or nothing.
std::optional<std::string> ChartFailure(const ChartTask& task, const std::string& path) {
  try {
    if (ChartMatches(*task.song, JsonRead<ChartData>(ReadText(path, kChartLimit)), *task.chart)) return std::nullopt;
    return kChartMismatch;
  } catch (const std::exception& error) {
    return error.what();
  }
}

// A chart is checked by the worker that put it in staging, so no chart waits for the whole package.
void CheckWhenChart(EntryWork& work, const ChartTask& task, const std::string& path) {
  if (work.obtained && task.chart) work.chartFailure = ChartFailure(task, path);
}

// The check of a received file.
EntryWork VerifyReceived(const std::string& path, const PackageFile& file, const ChartTask& task) {
  EntryWork work;
  try {
    work.obtained = VerifyAndSync(path, file);
  } catch (const std::exception& error) {
    work.error = error.what();
    return work;
  }
  if (!work.obtained) work.error = "Die Datei konnte nicht sicher geprüft werden.";
  CheckWhenChart(work, task, path);
  return work;
}

std::int64_t UtcTicksNow() { return DateTime::FromSystemTime(std::chrono::system_clock::now()).Ticks(); }

// What a worker needs to find an entry locally, copied so the job shares nothing with the frames.
struct LocalSearch {
  ChartTask task;
  std::vector<PackageFile> files;
  std::size_t index = 0;
  std::string staging;
  std::string root;
  std::string songId;
  std::string recordingId;
  std::string preferred;  // the revision searched first for reusable files; "" for none
  bool mayReuse = false;
};

// An identical sibling's staged file copied over the target; a copy that fails its check ends the
// search among siblings.
void CopySibling(const LocalSearch& search, EntryWork& found) {
  const PackageFile& entry = search.files[search.index];
  const std::string target = JoinPath(search.staging, entry.name);
  for (const auto& sibling : search.files) {
    if (sibling.name == entry.name || sibling.sha256 != entry.sha256 || sibling.bytes != entry.bytes) continue;
    const std::string source = JoinPath(search.staging, sibling.name);
    try {
      if (!SongPackage::Verify(source, entry)) continue;
      found.obtained = found.reused = CopyVerifyAndSync(source, target, entry);
      return;
    } catch (const std::exception& error) {
      found.warnings.push_back(std::string("Geschwisterdatei konnte nicht kopiert werden: ") + error.what());
    }
  }
}

// The same file of another complete folder of this song and recording copied over the target.
void CopyReusable(const LocalSearch& search, EntryWork& found) {
  const PackageFile& entry = search.files[search.index];
  std::optional<std::string> source;
  try {
    source = SongPackage::ReusablePath(search.root, search.songId, search.recordingId, entry, search.preferred);
  } catch (const std::exception& error) {
    found.warnings.push_back(std::string("Vorhandene Songdatei konnte nicht wiederverwendet werden: ") + error.what());
  }
  if (!source) return;
  std::string why = "Die lokale Songdatei konnte nicht sicher übernommen werden.";
  try {
    if (CopyVerifyAndSync(*source, JoinPath(search.staging, entry.name), entry)) {
      found.obtained = found.reused = true;
      return;
    }
  } catch (const std::exception& error) {
    why = error.what();
  }
  found.error = "Songdatei konnte nicht gespeichert werden. " + why;
}

// The local steps of one entry, in their order: the file already staged, an identical sibling,
// another installed revision.
EntryWork FindLocally(const LocalSearch& search) {
  EntryWork found;
  const PackageFile& entry = search.files[search.index];
  const std::string target = JoinPath(search.staging, entry.name);
  try {
    found.obtained = FileExists(target) && VerifyAndSync(target, entry);
  } catch (const std::exception& error) {
    found.error = error.what();
    return found;
  }
  if (!found.obtained) CopySibling(search, found);
  if (!found.obtained && search.mayReuse) CopyReusable(search, found);
  CheckWhenChart(found, search.task, target);
  return found;
}

bool Identical(const PackageFile& a, const PackageFile& b) {
  return a.name != b.name && a.sha256 == b.sha256 && a.bytes == b.bytes;
}

}  // namespace

// The way of one manifest entry through an install.
enum class EntryPhase {
  Waiting,      // not begun: an identical sibling before it is still on its way, or the install stopped
  Local,        // the local steps run on a worker
  Queued,       // to be downloaded
  Downloading,  // its request runs
  Verifying,    // its received file is checked on a worker
  Obtained,     // in staging, verified and synced
  Failed,       // ended without the file; `error` says why ("" when cancelled)
};

struct EntryRun {
  EntryPhase phase = EntryPhase::Waiting;
  WorkJob job;  // the local steps or the check of the received file
  std::shared_ptr<engine::WebRequest> request;
  bool receiving = false;  // FileReceiving was reported
  std::string error;
  std::optional<std::string> chartFailure;
};

// The state of the one running install, shared by its routine and its requests' end handlers.
struct TikoPackages::InstallRun {
  Song song;
  std::function<bool()> canActivate;
  std::optional<Song> previous;
  std::string staging;
  std::int64_t total = 0;
  std::int64_t complete = 0;
  // Another folder of the same song exists, so a file may be reused from it.
  bool mayReuse = true;
  std::vector<EntryRun> entries;
  std::shared_ptr<const Song> forWorkers;  // the song as the chart checks read it

  const PackageFile& File(std::size_t index) const { return (*song.packageFiles)[index]; }
  std::string Target(std::size_t index) const { return JoinPath(staging, File(index).name); }
  ChartTask ChartCheck(std::size_t index) const { return {forWorkers, ChartOf(song, File(index).name)}; }
  // "" when every chart the song needs is in staging and belongs to it; else why not, for the
  // first chart in level order that fails.
  std::string ChartVerdict() const {
    for (const ChartFile& chart : ChartFiles(song)) {
      std::size_t index = 0;
      while (index < entries.size() && File(index).name != chart.name) ++index;
      if (index == entries.size()) return kChartMismatch;
      if (entries[index].chartFailure) return *entries[index].chartFailure;
    }
    return "";
  }
  bool Activatable() const { return !canActivate || canActivate(); }
  bool Any(EntryPhase phase) const {
    return std::any_of(entries.begin(), entries.end(), [phase](const EntryRun& e) { return e.phase == phase; });
  }
  int Count(EntryPhase phase) const {
    return static_cast<int>(
        std::count_if(entries.begin(), entries.end(), [phase](const EntryRun& e) { return e.phase == phase; }));
  }
  bool Failed() const { return Any(EntryPhase::Failed); }
  bool InFlight() const { return Any(EntryPhase::Local) || Any(EntryPhase::Downloading) || Any(EntryPhase::Verifying); }
  bool AllObtained() const { return Count(EntryPhase::Obtained) == static_cast<int>(entries.size()); }
  // "" when every entry is in staging; else the failure of the first entry in manifest order
  // that has one.
  std::string Failure() const {
    if (AllObtained()) return "";
    for (const auto& entry : entries)
      if (!entry.error.empty()) return entry.error;
    return kInterrupted;
  }
  // Every identical sibling before the entry has ended, so a copy of it is taken as it will stay.
  bool SiblingsSettled(std::size_t index) const {
    for (std::size_t other = 0; other < index; ++other)
      if (Identical(File(other), File(index)) && entries[other].phase != EntryPhase::Obtained &&
          entries[other].phase != EntryPhase::Failed)
        return false;
    return true;
  }
  ~InstallRun() {
    for (auto& entry : entries)
      if (entry.request) entry.request->Abort();  // its end handler finds the run gone
  }
};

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
  auto run = std::make_shared<InstallRun>(InstallRun{std::move(song), std::move(canActivate), std::move(previous)});

  if (cancelled) co_return Pause();
  co_await WaitActive(run->canActivate);
  if (cancelled) co_return Pause();

  try {
    SongPackage::Validate(run->song.packageRevision, run->song.packageBase, run->song.packageFiles,
                          run->song.chartsOnly, server_);
    run->staging = SongPackage::StagingFolder(dataFolder_, run->song.packageRevision);
    CreateFolders(run->staging);
    run->mayReuse = OtherFolderOf(run->song.id, run->staging);
  } catch (const std::exception& error) {
    co_return Fail(std::string("Song konnte nicht vorbereitet werden. ") + error.what());
  }
  Step(StoreStep::StagingMade);

  for (const auto& entry : *run->song.packageFiles) run->total += entry.bytes;
  run->entries.resize(run->song.packageFiles->size());
  run->forWorkers = std::make_shared<const Song>(run->song);
  co_await ObtainAll(run);

  if (cancelled) co_return Pause();
  const std::string error = run->Failure();
  if (error.empty()) {
    co_await WaitActive(run->canActivate);
    if (cancelled) co_return Pause();
  }
  if (!error.empty()) co_return Fail(error);
  CheckAndCommit(*run);
  Busy = false;
}

bool TikoPackages::OtherFolderOf(const std::string& songId, const std::string& staging) const {
  for (const auto& name : ListFolders(Root()))
    if (name.starts_with(songId + "-") && JoinPath(Root(), name) != staging) return true;
  return false;
}

engine::Routine TikoPackages::ObtainAll(RunPointer run) {
  while (true) {
    if (!cancelled && !run->Activatable()) {
      // What runs goes on; nothing new starts and nothing is taken until the package may change.
      co_await WaitActive(run->canActivate);
      continue;
    }
    Advance(run);
    if (!run->InFlight() && (cancelled || run->Failed() || run->AllObtained())) co_return;
    ShowProgress(*run);
    co_await engine::NextFrame{};
  }
}

// Takes what ended since the last look, then starts what may start.
void TikoPackages::Advance(const RunPointer& run) {
  for (std::size_t index = 0; index < run->entries.size(); ++index) Settle(*run, index);
  if (cancelled || run->Failed()) return;
  for (std::size_t index = 0; index < run->entries.size() && !cancelled && !run->Failed(); ++index)
    if (run->entries[index].phase == EntryPhase::Waiting && run->SiblingsSettled(index)) StartLocal(*run, index);
  StartDownloads(run);
}

void TikoPackages::Settle(InstallRun& run, std::size_t index) {
  EntryRun& entry = run.entries[index];
  if (entry.phase == EntryPhase::Downloading) {
    const auto request = entry.request;  // the end handler lets go of the entry's reference
    if (cancelled) {
      request->Abort();  // deletes its file; the end handler marks the entry failed
    } else {
      NoteReceiving(run, index, request->BytesReceived());
    }
    return;
  }
  if ((entry.phase != EntryPhase::Local && entry.phase != EntryPhase::Verifying) || !entry.job->IsDone()) return;
  const bool local = entry.phase == EntryPhase::Local;
  const EntryWork work = TakeWork(*entry.job);
  entry.job.reset();
  // A cancel drops what ended after it: whatever it left in staging is checked again next time.
  if (cancelled) {
    entry.phase = EntryPhase::Failed;
    return;
  }
  for (const auto& warning : work.warnings) LogWarning(warning);
  entry.error = work.error;
  entry.chartFailure = work.chartFailure;
  if (work.obtained) return CountObtained(run, index, work.reused);
  entry.phase = local && entry.error.empty() ? EntryPhase::Queued : EntryPhase::Failed;
}

// Entries that cannot be in staging or in another folder go straight to the queue; the others are
// looked for on a worker.
void TikoPackages::StartLocal(InstallRun& run, std::size_t index) {
  EntryRun& entry = run.entries[index];
  bool mayBeLocal = run.mayReuse || FileExists(run.Target(index));
  for (std::size_t other = 0; other < run.entries.size() && !mayBeLocal; ++other)
    mayBeLocal = Identical(run.File(other), run.File(index)) && FileExists(run.Target(other));
  if (!mayBeLocal) {
    entry.phase = EntryPhase::Queued;
    return;
  }
  LocalSearch search{.task = run.ChartCheck(index),
                     .files = *run.song.packageFiles,
                     .index = index,
                     .staging = run.staging,
                     .root = Root(),
                     .songId = run.song.id,
                     .recordingId = run.song.recordingId,
                     .mayReuse = run.mayReuse};
  if (run.previous && run.previous->id == run.song.id && run.previous->webId == run.song.webId &&
      run.previous->recordingId == run.song.recordingId)
    search.preferred = run.previous->packageRevision;
  entry.phase = EntryPhase::Local;
  entry.job = StartWork([search = std::move(search)] { return FindLocally(search); });
}

// Fills the free download slots from the queue, in manifest order. Also called when a request
// ends, so the next transfer starts at once rather than at the next frame.
void TikoPackages::StartDownloads(const RunPointer& run) {
  for (std::size_t index = 0; index < run->entries.size(); ++index) {
    if (cancelled || run->Failed() || !run->Activatable()) return;
    if (run->Count(EntryPhase::Downloading) >= kParallelDownloads) return;
    if (run->entries[index].phase == EntryPhase::Queued) StartDownload(run, index);
  }
}

void TikoPackages::StartDownload(const RunPointer& run, std::size_t index) {
  EntryRun& entry = run->entries[index];
  const PackageFile& file = run->File(index);
  entry.phase = EntryPhase::Downloading;
  std::weak_ptr<InstallRun> weak = run;
  try {
    // The handler may run inside Send (a request that cannot start ends at once).
    auto request =
        engine::App::Current()->Web().Send({.url = run->song.packageBase + file.name,
                                            .timeoutSeconds = 0,
                                            .connectSeconds = connectSeconds,
                                            .stallSeconds = stallSeconds,
                                            .maxBytes = file.bytes,
                                            .toFile = run->Target(index),
                                            .onFinished = [this, weak, index](const engine::WebRequest& done) {
                                              if (auto held = weak.lock()) Received(held, index, done);
                                            }});
    if (!request->IsFinished()) entry.request = std::move(request);
  } catch (const std::exception& error) {
    entry.phase = EntryPhase::Failed;
    entry.error = std::string("Datei konnte nicht gespeichert werden. ") + error.what();
    return;
  }
  if (IsAudio(file.name)) ++NetworkAudioFiles;
}

// A request ended (on the main thread, often between frames): its file is checked on a worker at
// once, and the next download takes its slot.
void TikoPackages::Received(const RunPointer& run, std::size_t index, const engine::WebRequest& done) {
  EntryRun& entry = run->entries[index];
  entry.request.reset();
  DownloadedBytes += done.BytesReceived();
  if (cancelled) {
    entry.phase = EntryPhase::Failed;
    return;
  }
  NoteReceiving(*run, index, done.BytesReceived());
  if (!done.Succeeded()) {
    entry.phase = EntryPhase::Failed;
    entry.error = done.Failure() == engine::WebFailure::OverCap ? "Die Dateigröße stimmt nicht." : kInterrupted;
    return;
  }
  entry.phase = EntryPhase::Verifying;
  entry.job = StartWork([target = run->Target(index), file = run->File(index), task = run->ChartCheck(index)] {
    return VerifyReceived(target, file, task);
  });
  StartDownloads(run);
}

void TikoPackages::NoteReceiving(InstallRun& run, std::size_t index, std::int64_t received) {
  if (received <= 0 || run.entries[index].receiving) return;
  run.entries[index].receiving = true;
  Step(StoreStep::FileReceiving);
}

void TikoPackages::CountObtained(InstallRun& run, std::size_t index, bool reused) {
  run.entries[index].phase = EntryPhase::Obtained;
  const PackageFile& file = run.File(index);
  if (reused && IsAudio(file.name)) ReusedAudioBytes += file.bytes;
  run.complete += file.bytes;
  Progress = run.total > 0 ? static_cast<float>(static_cast<double>(run.complete) / run.total) : 1.0f;
  Step(StoreStep::FileObtained);
}

void TikoPackages::ShowProgress(InstallRun& run) {
  std::int64_t arriving = 0;
  for (std::size_t index = 0; index < run.entries.size(); ++index) {
    const EntryRun& entry = run.entries[index];
    if (entry.phase == EntryPhase::Downloading) arriving += entry.request->BytesReceived();
    if (entry.phase == EntryPhase::Verifying) arriving += run.File(index).bytes;
  }
  if (!run.Any(EntryPhase::Downloading) && !run.Any(EntryPhase::Verifying)) return;
  Progress = static_cast<float>(std::clamp(static_cast<double>(run.complete + arriving) / run.total, 0.0, 1.0));
  Message = "Song laden · " + std::to_string(static_cast<int>(RoundHalfEven(Progress * 100.0))) + " %";
}

void TikoPackages::CheckAndCommit(InstallRun& run) {
  const std::string charts = run.ChartVerdict();
  try {
    if (!charts.empty()) throw InvalidData(charts);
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

}  // namespace tiko

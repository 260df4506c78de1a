#include "base/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "base/Errors.h"

namespace tiko {
namespace {

constexpr std::size_t kCopyChunk = 1 << 20;

std::string SystemMessage(int error) { return std::system_category().message(error); }

[[noreturn]] void RaiseErrno(const std::string& path) { throw IoError(path, SystemMessage(errno)); }

// A file descriptor closed on every path out of a helper.
class Descriptor {
 public:
  Descriptor(const std::string& path, int flags, mode_t mode = 0644) : path_(path) {
    do {
      fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) RaiseErrno(path);
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(Descriptor&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Fd() const noexcept { return fd_; }
  // The name errors report, for a file that was renamed while open.
  void Rename(std::string path) { path_ = std::move(path); }

  struct stat Stat() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) RaiseErrno(path_);
    return info;
  }

  void WriteAll(const void* data, std::size_t size) const {
    auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t written = ::write(fd_, bytes, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(path_);
      }
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  // Reads up to size bytes; fewer only at the end of the file.
  std::size_t ReadSome(void* data, std::size_t size) const {
    auto* bytes = static_cast<char*>(data);
    std::size_t total = 0;
    while (total < size) {
      ssize_t got = ::read(fd_, bytes + total, size - total);
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(path_);
      }
      if (got == 0) break;
      total += static_cast<std::size_t>(got);
    }
    return total;
  }

  void Sync() const {
    if (::fsync(fd_) != 0) RaiseErrno(path_);
  }

  // Closes now so that a failing close (delayed write errors) is reported.
  void Close() {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) RaiseErrno(path_);
  }

 private:
  std::string path_;
  int fd_ = -1;
};

void WriteWhole(const std::string& path, const void* data, std::size_t size, bool sync) {
  Descriptor file(path, O_WRONLY | O_CREAT | O_TRUNC);
  file.WriteAll(data, size);
  if (sync) file.Sync();
  file.Close();
}

// For files this code has just created or truncated, when a later step fails.
void RemoveQuietly(const std::string& path) noexcept { ::unlink(path.c_str()); }

// The new text under its temporary name; whatever fails once the file is open removes it, so a
// full disk leaves no partial file behind. With sync the file is flushed and closed; otherwise it
// comes back open for a later flush.
Descriptor WriteTemporary(const std::string& path, std::string_view text, bool sync) {
  Descriptor file(path, O_WRONLY | O_CREAT | O_TRUNC);
  try {
    file.WriteAll(text.data(), text.size());
    if (sync) {
      file.Sync();
      file.Close();
    }
  } catch (...) {
    RemoveQuietly(path);
    throw;
  }
  return file;
}

template <class Container>
Container ReadWhole(const std::string& path, std::uint64_t maxBytes) {
  Descriptor file(path, O_RDONLY);
  struct stat info = file.Stat();
  if (!S_ISREG(info.st_mode)) throw IoError(path, "Not a regular file");
  auto tooLarge = [&] { return IoError(path, "File is larger than " + std::to_string(maxBytes) + " bytes"); };
  auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > maxBytes) throw tooLarge();
  Container content;
  content.resize(static_cast<std::size_t>(size));
  content.resize(file.ReadSome(content.data(), content.size()));
  // The file may have grown since fstat; one more byte tells whether it now passes the limit.
  if (content.size() == size) {
    char extra[4096];
    for (;;) {
      std::size_t got = file.ReadSome(extra, sizeof extra);
      if (got == 0) break;
      if (content.size() + got > maxBytes) throw tooLarge();
      content.insert(content.end(), extra, extra + got);
    }
  }
  return content;
}

void CopyBytes(const std::string& from, const std::string& to, bool overwrite, bool sync) {
  Descriptor source(from, O_RDONLY);
  struct stat sourceInfo = source.Stat();
  if (!S_ISREG(sourceInfo.st_mode)) throw IoError(from, "Not a regular file");
  // Open without truncating first: if both names are one file, truncation would destroy it.
  Descriptor target(to, O_WRONLY | O_CREAT | (overwrite ? 0 : O_EXCL));
  struct stat targetInfo = target.Stat();
  if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino) {
    throw IoError(to, "Source and target are the same file");
  }
  try {
    if (::ftruncate(target.Fd(), 0) != 0) RaiseErrno(to);
    std::vector<char> buffer(kCopyChunk);
    for (;;) {
      std::size_t got = source.ReadSome(buffer.data(), buffer.size());
      if (got == 0) break;
      target.WriteAll(buffer.data(), got);
    }
    if (sync) target.Sync();
    target.Close();
  } catch (...) {
    RemoveQuietly(to);  // a partial copy is worth nothing and must not pass for the file
    throw;
  }
}

std::string ParentFolder(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void RenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) RaiseErrno(from);
}

bool LinksUnsupported(int error) noexcept {
  return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

// Makes path + ".previous" the file now at path, leaving the old ".previous" whole until the new
// one is complete: a second name for the file (no bytes copied) or, on a file system without hard
// links, a flushed copy is made under a temporary name and put in place of ".previous". The file
// at path is complete and flushed already: it was put there by a write like this one.
// The two names are swapped rather than renamed over, because dropping the last name of the old
// copy frees its blocks, which takes milliseconds: the old copy is left under the temporary name,
// returned for removal once the write is flushed ("" when nothing was left).
std::string KeepPrevious(const std::string& path, const std::string& temporarySuffix) {
  std::string previous = path + ".previous";
  std::string staged = previous + temporarySuffix;
  RemoveQuietly(staged);  // left by a write that was cut off
  if (::link(path.c_str(), staged.c_str()) != 0) {
    if (!LinksUnsupported(errno)) RaiseErrno(errno == EEXIST ? staged : path);
    CopyBytes(path, staged, true, true);
  }
  if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, previous.c_str(), RENAME_EXCHANGE) == 0) return staged;
  try {
    // No ".previous" yet (ENOENT), or a file system that cannot swap names.
    if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) RaiseErrno(previous);
    RenameOver(staged, previous);
  } catch (...) {
    RemoveQuietly(staged);
    throw;
  }
  return {};
}

// A file that goes when its scope ends, however it ends, unless it is handed over first.
class Leftover {
 public:
  explicit Leftover(std::string path) : path_(std::move(path)) {}
  ~Leftover() { Remove(); }
  Leftover(const Leftover&) = delete;
  Leftover& operator=(const Leftover&) = delete;
  void Remove() noexcept {
    if (!path_.empty()) RemoveQuietly(std::exchange(path_, {}));
  }
  std::string HandOver() noexcept { return std::exchange(path_, {}); }

 private:
  std::string path_;
};

// Undoes KeepPrevious for a write that failed later: the old copy goes back to ".previous".
void RestorePrevious(const std::string& path, const std::string& displaced) noexcept {
  std::string previous = path + ".previous";
  ::renameat2(AT_FDCWD, displaced.c_str(), AT_FDCWD, previous.c_str(), RENAME_EXCHANGE);
  RemoveQuietly(displaced);
}

// The flushes of atomic writes whose callers did not wait for them, run one after another on one
// thread. A later write of the same path waits for its flush, so that a file is never made the
// ".previous" copy before it is on the disk.
class Flusher {
 public:
  struct Job {
    std::string path;
    Descriptor file;
    std::string displaced;  // the replaced ".previous", removed once the flush is done
    std::function<void(AtomicWriteStep)> afterStep;
  };

  // The flusher of this process; never destroyed, so a flush still running at exit has its state.
  static Flusher& Get() {
    static std::atomic<Flusher*> current{new Flusher};
    Flusher* flusher = current.load();
    if (flusher->owner_ == ::getpid()) return *flusher;
    // A child of fork(): the parent's thread did not come along and its lock may stay held, so
    // the child starts afresh (the parent finishes its own flushes).
    auto* fresh = new Flusher;
    if (current.compare_exchange_strong(flusher, fresh)) return *fresh;
    delete fresh;
    return *flusher;
  }

  // Waits until no flush of path is pending; raises a failed flush of path once.
  void Settle(const std::string& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return std::find(busy_.begin(), busy_.end(), path) == busy_.end(); });
    auto failed = std::find_if(failures_.begin(), failures_.end(), [&](const Failure& f) { return f.path == path; });
    if (failed == failures_.end()) return;
    std::exception_ptr error = failed->error;
    failures_.erase(failed);
    lock.unlock();
    std::rethrow_exception(error);
  }

  void Add(Job job) {
    std::unique_lock lock(mutex_);
    if (!started_) {
      try {
        std::thread([this] { Run(); }).detach();
        started_ = true;
      } catch (const std::system_error&) {
        lock.unlock();
        Remember(job.path, Flush(job));  // no thread to be had: flush now
        return;
      }
    }
    busy_.push_back(job.path);
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }

  void Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return busy_.empty(); });
    if (failures_.empty()) return;
    std::exception_ptr first = failures_.front().error;
    failures_.clear();
    lock.unlock();
    std::rethrow_exception(first);
  }

 private:
  struct Failure {
    std::string path;
    std::exception_ptr error;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return !jobs_.empty(); });
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      std::exception_ptr error = Flush(job);
      lock.lock();
      if (error) failures_.push_back({job.path, error});
      busy_.erase(std::find(busy_.begin(), busy_.end(), job.path));
      changed_.notify_all();
    }
  }

  void Remember(const std::string& path, const std::exception_ptr& error) {
    if (!error) return;
    std::lock_guard lock(mutex_);
    failures_.push_back({path, error});
  }

  static std::exception_ptr Flush(Job& job) noexcept {
    try {
      job.file.Sync();
      job.file.Close();
      SyncFolderIfPresent(ParentFolder(job.path));
      if (!job.displaced.empty()) RemoveQuietly(job.displaced);
      if (job.afterStep) job.afterStep(AtomicWriteStep::FolderSynced);
      return nullptr;
    } catch (...) {
      return std::current_exception();
    }
  }

  // A folder removed in the meantime took the file with it: nothing is left to keep.
  static void SyncFolderIfPresent(const std::string& folder) {
    try {
      SyncFolder(folder);
    } catch (const IoError&) {
      if (FolderExists(folder)) throw;
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  std::vector<std::string> busy_;  // the path of every queued or running flush
  std::vector<Failure> failures_;
  bool started_ = false;
};

bool StatPath(const std::string& path, struct stat& info) noexcept { return ::stat(path.c_str(), &info) == 0; }

struct stat StatOrRaise(const std::string& path) {
  struct stat info {};
  if (!StatPath(path, info)) RaiseErrno(path);
  return info;
}

std::vector<std::string> ListEntries(const std::string& folder, bool folders) {
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) RaiseErrno(folder);
  std::vector<std::string> names;
  int failure = 0;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(directory);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(::dirfd(directory), entry->d_name, &info, 0) != 0) continue;  // dangling or vanished
    if (folders ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)) names.emplace_back(name);
  }
  ::closedir(directory);
  if (failure != 0) throw IoError(folder, SystemMessage(failure));
  std::sort(names.begin(), names.end());  // std::string compares bytes: ordinal order
  return names;
}

bool InRange(char c, char low, char high) { return c >= low && c <= high; }
bool LowerOrDigit(char c) { return InRange(c, 'a', 'z') || InRange(c, '0', '9'); }

}  // namespace

void WriteTextAtomic(const std::string& path, std::string_view text, const AtomicWriteOptions& options) {
  if (options.temporarySuffix.empty()) throw ArgumentError("The temporary suffix must not be empty");
  auto reached = [&](AtomicWriteStep step) {
    if (options.afterStep) options.afterStep(step);
  };
  Flusher::Get().Settle(path);
  std::string temporary = path + options.temporarySuffix;
  Descriptor written = WriteTemporary(temporary, text, !options.flushInBackground);
  std::string displaced;
  try {
    reached(AtomicWriteStep::NextWritten);
    if (options.keepPrevious && FileExists(path)) displaced = KeepPrevious(path, options.temporarySuffix);
    reached(AtomicWriteStep::PreviousCopied);
    RenameOver(temporary, path);
  } catch (...) {
    RemoveQuietly(temporary);
    if (!displaced.empty()) RestorePrevious(path, displaced);
    throw;
  }
  Leftover oldCopy(std::move(displaced));
  reached(AtomicWriteStep::Replaced);
  if (options.flushInBackground) {
    written.Rename(path);
    Flusher::Get().Add({path, std::move(written), oldCopy.HandOver(), options.afterStep});
    return;
  }
  SyncFolder(ParentFolder(path));
  oldCopy.Remove();
  reached(AtomicWriteStep::FolderSynced);
}

void FinishWrites() { Flusher::Get().Finish(); }

void SyncFile(const std::string& path) {
  Descriptor file(path, O_RDONLY);
  file.Sync();
}

void SyncFolder(const std::string& folder) {
  Descriptor directory(folder, O_RDONLY | O_DIRECTORY);
  directory.Sync();
}

void WriteText(const std::string& path, std::string_view text) { WriteWhole(path, text.data(), text.size(), false); }

void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  WriteWhole(path, bytes.data(), bytes.size(), false);
}

std::string ReadText(const std::string& path, std::uint64_t maxBytes) { return ReadWhole<std::string>(path, maxBytes); }

std::vector<std::uint8_t> ReadBytes(const std::string& path, std::uint64_t maxBytes) {
  return ReadWhole<std::vector<std::uint8_t>>(path, maxBytes);
}

void CopyFile(const std::string& from, const std::string& to, bool overwrite, bool sync) {
  CopyBytes(from, to, overwrite, sync);
}

void MovePath(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) RaiseErrno(errno == EEXIST ? to : from);
  // A file system without the no-replace flag: check, then rename.
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) throw IoError(to, SystemMessage(EEXIST));
  RenameOver(from, to);
}

void CreateFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw IoError(path, error.message());
  if (!FolderExists(path)) throw IoError(path, SystemMessage(ENOTDIR));
}

void DeleteFile(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    RaiseErrno(path);
  }
  if (S_ISDIR(info.st_mode)) throw IoError(path, SystemMessage(EISDIR));
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) RaiseErrno(path);
}

void DeleteEmptyFolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) RaiseErrno(path);
}

std::vector<std::string> ListFolders(const std::string& folder) { return ListEntries(folder, true); }
std::vector<std::string> ListFiles(const std::string& folder) { return ListEntries(folder, false); }

bool IsSymlink(const std::string& path) noexcept {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool FileExists(const std::string& path) noexcept {
  struct stat info {};
  return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool FolderExists(const std::string& path) noexcept {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

std::int64_t FileLength(const std::string& path) {
  struct stat info = StatOrRaise(path);
  if (!S_ISREG(info.st_mode)) throw IoError(path, "Not a regular file");
  return static_cast<std::int64_t>(info.st_size);
}

std::int64_t LastWriteTicks(const std::string& path) {
  struct stat info = StatOrRaise(path);
  // tv_nsec is in 0..999,999,999, so the sum floors correctly for times before 1970 as well.
  std::int64_t ticks = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(info.st_mtim.tv_sec), std::int64_t{10'000'000}, &ticks) ||
      __builtin_add_overflow(ticks, kTicksAtUnixEpoch + info.st_mtim.tv_nsec / 100, &ticks)) {
    throw IoError(path, "Last-write time out of range");
  }
  return ticks;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

std::string FullPath(const std::string& path) {
  std::filesystem::path full(path);
  if (full.is_relative()) {
    std::error_code error;
    auto current = std::filesystem::current_path(error);
    if (error) throw IoError(path, error.message());
    full = current / full;
  }
  std::string text = full.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool IsInsideFolder(const std::string& root, const std::string& path) {
  std::string prefix = FullPath(root);
  if (prefix.back() != '/') prefix += '/';
  std::string full = FullPath(path);
  return full.size() > prefix.size() && full.starts_with(prefix);
}

bool IsSafeId(std::string_view text) noexcept {
  if (text.empty() || text.size() > 80 || text.front() == '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return LowerOrDigit(c) || c == '-'; });
}

bool IsSafeSegment(std::string_view name) noexcept {
  if (name.empty() || name.size() > 128 || !LowerOrDigit(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return LowerOrDigit(c) || c == '-' || c == '_' || c == '.'; });
}

}  // namespace tiko

#pragma once
// File helpers for the app's data folder. Every failure raises IoError(path, system message);
// the tests (exists, symlink) never raise. Paths are UTF-8 text; "/" is the separator.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tiko {

// .NET ticks (100 ns units since 0001-01-01 UTC) at the Unix epoch.
inline constexpr std::int64_t kTicksAtUnixEpoch = 621355968000000000;

// The points an atomic write passes, in order; a hook sees each one as soon as it is reached.
enum class AtomicWriteStep {
  NextWritten,     // the new text is complete under path + temporary suffix (and flushed, unless
                   // the flush runs in the background)
  PreviousCopied,  // path + ".previous" is the current file: a second name for it, or a flushed
                   // copy where the file system has no hard links
  Replaced,        // the temporary file has been renamed over path
  FolderSynced,    // the new file and the folder entry change are flushed
};

struct AtomicWriteOptions {
  std::string temporarySuffix = ".next";
  // Keep the file being replaced as path + ".previous" (nothing is kept when the file does not
  // exist yet).
  bool keepPrevious = true;
  // Flush the new file and the folder on a background thread after the call has returned. The
  // write itself is done by then: a crash of the process from that moment on finds the new text
  // under path. Only a power loss before the flush has finished may still cost the new text: path
  // may then be torn, while ".previous" stays a complete, flushed file (a later write of the same
  // path waits for this flush before it starts). A failed flush is raised by the next atomic write
  // of the same path or by FinishWrites, whichever comes first. FolderSynced is then reached on the
  // flushing thread.
  bool flushInBackground = false;
  // Called after each step; lets tests interrupt a write at a chosen point.
  std::function<void(AtomicWriteStep)> afterStep = {};
};

// Replaces the file at path with text so that at every moment the file holds either its old or
// its new content in full: write and flush path + suffix, optionally keep the current file as
// path + ".previous" (a hard link made under a temporary name and swapped into place, or a flushed
// copy where links are not supported), rename the temporary file over path, flush the folder.
// A failure leaves path and an existing ".previous" as they were and removes the temporary files
// it wrote, so a full disk leaves nothing half-written behind.
void WriteTextAtomic(const std::string& path, std::string_view text, const AtomicWriteOptions& options = {});

// Waits until every background flush of this process has finished; raises the first failure that
// no later write has raised yet (and forgets the others: they reported the same disk).
void FinishWrites();

// Flush a file's content, or a folder's entries (names created, renamed or removed), to disk, so
// they survive a crash; a file written by a download is synced before anything vouches for it.
void SyncFile(const std::string& path);
void SyncFolder(const std::string& folder);

// Plain writes: create or truncate, then write everything.
void WriteText(const std::string& path, std::string_view text);
void WriteBytes(const std::string& path, std::span<const std::uint8_t> bytes);

// Whole-file reads refusing files longer than maxBytes (a refusal, never a truncation).
std::string ReadText(const std::string& path, std::uint64_t maxBytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path, std::uint64_t maxBytes);

// Copies a file's bytes; without overwrite an existing target is an error. Copying a file onto
// itself is an error too (it would otherwise truncate the source). A failed copy removes the
// partial target. With sync the copy is on disk (fsync) before this returns, for copies that
// must survive a crash.
void CopyFile(const std::string& from, const std::string& to, bool overwrite, bool sync = false);

// Renames a file or a folder; an existing target is an error, never replaced.
void MovePath(const std::string& from, const std::string& to);

// Creates the folder and any missing parents; an existing folder is fine.
void CreateFolders(const std::string& path);

// Deletes a file; a missing file is fine. A folder is refused.
void DeleteFile(const std::string& path);

// Deletes a folder only when it is empty.
void DeleteEmptyFolder(const std::string& path);

// Names of the direct subfolders or files of a folder, in ordinal (byte) order. A symbolic link
// is listed by what it points at, so callers can see it and refuse it with IsSymlink.
std::vector<std::string> ListFolders(const std::string& folder);
std::vector<std::string> ListFiles(const std::string& folder);

// True when the path itself is a symbolic link (file or folder; dangling too).
bool IsSymlink(const std::string& path) noexcept;
// Following links: a regular file, a folder.
bool FileExists(const std::string& path) noexcept;
bool FolderExists(const std::string& path) noexcept;

// Length in bytes of a regular file.
std::int64_t FileLength(const std::string& path);
// Last-write time of a file or folder in UTC ticks.
std::int64_t LastWriteTicks(const std::string& path);

// folder + "/" + name (one separator).
std::string JoinPath(std::string_view folder, std::string_view name);
// The absolute, lexically normal form of a path ("." and ".." resolved without touching the
// disk, no trailing separator except for "/").
std::string FullPath(const std::string& path);
// True when the full path of path lies below the full path of root followed by a separator
// (the root itself is not inside).
bool IsInsideFolder(const std::string& root, const std::string& path);

// A safe id: 1 to 80 characters of a-z, 0-9 and "-", not starting with "-". Song ids and
// package revisions are safe ids.
bool IsSafeId(std::string_view text) noexcept;
// A file or folder name built from data: 1 to 128 characters of a-z, 0-9, "-", "_" and ".",
// starting with a letter or digit (so never "." or "..", never hidden, never an option), and
// no separator.
bool IsSafeSegment(std::string_view name) noexcept;

}  // namespace tiko

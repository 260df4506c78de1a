/*
 * Writes generated files under one root and records their relative names and sizes.
 * RemovePreviousRun deletes the files named by the list on disk, so it belongs before the first
 * Write. SaveList replaces that list from the record in memory, so it belongs after the last one.
 */
#include "content/ContentFolder.h"

#include <sstream>
#include <utility>

#include "base/Errors.h"
#include "base/Files.h"

namespace tiko::content {

ContentFolder::ContentFolder(std::string root) : root_(std::move(root)) { CreateFolders(root_); }

std::string ContentFolder::PathOf(const std::string& relative) const { return JoinPath(root_, relative); }

std::string ContentFolder::Write(const std::string& relative, std::span<const std::uint8_t> bytes) {
  if (relative.empty() || relative.front() == '/' || relative.find("..") != std::string::npos)
    throw ArgumentError("generated file outside the output folder: " + relative);
  std::string path = PathOf(relative);
  const auto slash = path.rfind('/');
  if (slash != std::string::npos) CreateFolders(path.substr(0, slash));
  WriteBytes(path, bytes);
  // Only the record is guarded: the disk work above runs outside the lock, and a write that throws
  // leaves no entry.
  std::lock_guard lock(mutex_);
  written_[relative] = static_cast<std::int64_t>(bytes.size());
  return path;
}

std::string ContentFolder::Write(const std::string& relative, std::string_view text) {
  return Write(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void ContentFolder::RemovePreviousRun() const {
  const std::string list = PathOf(kListName);
  if (!FileExists(list)) return;
  std::istringstream lines(ReadText(list, 16ull << 20));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.find("..") == std::string::npos) DeleteFile(PathOf(line));
  // The list goes last, so a removal cut short still finds the names next time.
  DeleteFile(list);
}

void ContentFolder::SaveList() const {
  std::string text;
  for (const auto& [name, size] : Written()) text += name + "\n";
  WriteText(PathOf(kListName), text);
}

std::map<std::string, std::int64_t> ContentFolder::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

}  // namespace tiko::content

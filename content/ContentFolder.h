#pragma once
// One output folder of the generator. Resource files are named by their path without extension
// ("Tiko/Covers/ketra-lom") plus the extension of their kind; every file written is remembered, so
// the run can list and check what it produced. Safe to use from several threads.

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tiko::content {

class ContentFolder {
 public:
  explicit ContentFolder(std::string root);

  const std::string& Root() const noexcept { return root_; }
  // Writes root/relative (folders created as needed) and returns the full path.
  std::string Write(const std::string& relative, std::span<const std::uint8_t> bytes);
  std::string Write(const std::string& relative, std::string_view text);
  // Full path of a relative name.
  std::string PathOf(const std::string& relative) const;
  // Every relative name written, with its size, in name order.
  std::map<std::string, std::int64_t> Written() const;

  // The list of what a run wrote, kept in the folder so the next run removes exactly those files
  // and leaves anything else (assets copied in by other build steps) alone.
  static constexpr const char* kListName = "tiko-content.files";
  void RemovePreviousRun() const;
  void SaveList() const;

 private:
  std::string root_;
  mutable std::mutex mutex_;
  std::map<std::string, std::int64_t> written_;
};

}  // namespace tiko::content

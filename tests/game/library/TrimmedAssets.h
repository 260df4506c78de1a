#pragma once
// An assets folder like the built one but with some files left out: a temporary tree of links to
// the built assets, so a test can see how the game copes without a resource.

#include <filesystem>
#include <set>
#include <string>

#include "base/TempFolder.h"
#include "engine/assets/Resources.h"

namespace tiko::test {

class TrimmedAssets {
 public:
  // leftOut: paths relative to the assets folder, with their extensions.
  explicit TrimmedAssets(const std::set<std::string>& leftOut) {
    std::filesystem::path source = engine::Resources::FolderBesideProgram().value();
    Mirror(source, std::filesystem::path(folder.Path()), "", leftOut);
  }
  std::string Root() const { return folder.Path(); }

 private:
  // Links every entry, except that a folder holding something left out is made and filled.
  static void Mirror(const std::filesystem::path& from, const std::filesystem::path& to, const std::string& prefix,
                     const std::set<std::string>& leftOut) {
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
      std::string relative = prefix + entry.path().filename().string();
      if (leftOut.contains(relative)) continue;
      bool holds = false;
      for (const std::string& path : leftOut) holds = holds || path.starts_with(relative + "/");
      if (holds) {
        std::filesystem::create_directory(to / entry.path().filename());
        Mirror(entry.path(), to / entry.path().filename(), relative + "/", leftOut);
      } else {
        std::filesystem::create_symlink(entry.path(), to / entry.path().filename());
      }
    }
  }

  TempFolder folder;
};

}  // namespace tiko::test

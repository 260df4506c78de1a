#pragma once
// The app update manifest the game server publishes for the newest release.

#include <cstdint>
#include <string>

namespace tiko {

struct AppUpdateInfo {
  std::string version;      // shown to the player: three dot-separated numbers
  std::string release;      // release folder name: "r" and 1 to 8 digits
  std::string title;        // passed on unchanged
  std::string updateUrl;    // page for a manual update
  std::string downloadUrl;  // the installable package
  std::string sha256;
  std::int32_t versionCode = 0;      // the only value compared with the installed app
  std::int32_t catalogRevision = 0;  // passed on unchanged
  std::int64_t bytes = 0;

  template <class F>
  void Fields(F& f) {
    f("version", version);
    f("release", release);
    f("title", title);
    f("updateUrl", updateUrl);
    f("downloadUrl", downloadUrl);
    f("sha256", sha256);
    f("versionCode", versionCode);
    f("catalogRevision", catalogRevision);
    f("bytes", bytes);
  }
};

}  // namespace tiko

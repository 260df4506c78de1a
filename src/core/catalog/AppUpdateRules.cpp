/*
 * Decides whether an update manifest is acceptable for a given game server and newer than the
 * installed app. The address helpers prefix fixed paths with the server's origin, Valid compares
 * the manifest's links with them, and Newer builds on Valid. CanNotify is independent and looks
 * only at the state of the screen.
 */
#include "core/catalog/AppUpdateRules.h"

#include <limits>

#include "base/Address.h"
#include "base/Sha256.h"

namespace tiko {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Three dot-separated runs of ASCII digits, nothing before or after, each within int32.
bool VersionText(std::string_view text) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::int64_t value = 0;
    std::size_t start = i;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
      value = value * 10 + (text[i] - '0');
      // Checking after each digit also keeps value far below the int64 limit, however long the run
      // is.
      if (value > std::numeric_limits<std::int32_t>::max()) return false;
    }
    // Catches empty parts, including the one after a trailing dot as in "1.2.".
    if (i == start) return false;
    ++parts;
    if (i == text.size()) return parts == 3;
    if (text[i] != '.' || parts == 3) return false;
    ++i;
  }
}

bool ReleaseName(std::string_view text) {
  if (text.size() < 2 || text.size() > 9 || text[0] != 'r') return false;
  for (char c : text.substr(1)) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

std::string AppUpdateRules::ManifestUrl(const GameServer& server) {
  return server.Origin() + std::string(ManifestPath);
}

std::string AppUpdateRules::PackageRoot(const GameServer& server) {
  return server.Origin() + std::string(PackageRootPath);
}

std::string AppUpdateRules::DownloadPage(const GameServer& server) {
  return server.Origin() + std::string(DownloadPagePath);
}

bool AppUpdateRules::Valid(const AppUpdateInfo& info, const GameServer& server) {
  if (!VersionText(info.version)) return false;
  if (info.versionCode < 1 || info.versionCode > MaxVersionCode) return false;
  if (info.bytes < MinBytes || info.bytes > MaxBytes) return false;
  if (!IsSha256Hex(info.sha256)) return false;
  if (!ReleaseName(info.release)) return false;
  // The closing slash makes the release match whole: a link into r123 does not pass for r12.
  const std::string folder = PackageRoot(server) + info.release + "/";
  if (!Trusted(info.downloadUrl, server) || !info.downloadUrl.starts_with(folder) ||
      !info.downloadUrl.ends_with(".apk"))
    return false;
  return Trusted(info.updateUrl, server) &&
         (info.updateUrl == DownloadPage(server) || info.updateUrl == folder + "android.html");
}

bool AppUpdateRules::Trusted(std::string_view url, const GameServer& server) {
  // The folder test in Valid compares text only, so a ".." could still lead out of the folder.
  if (url.empty() || url.find("..") != std::string_view::npos) return false;
  return AddressAllowed(url, server.StrictRule());
}

bool AppUpdateRules::Newer(const AppUpdateInfo& info, std::int32_t installedCode, const GameServer& server) {
  // An equal version code does not count as newer.
  return Valid(info, server) && installedCode < info.versionCode;
}

bool AppUpdateRules::CanNotify(bool playing, bool preparing, bool blocked, std::string_view page) {
  return !playing && !preparing && !blocked && page == "home";
}

}  // namespace tiko

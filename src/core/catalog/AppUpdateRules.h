#pragma once
// Whether an app update manifest can be trusted, whether it is newer than the installed app, and
// whether the app may interrupt the player with an update notice. Only addresses on the game
// server over https, inside the release folder the manifest names, are accepted. Nothing raises.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/catalog/AppUpdateInfo.h"
#include "core/catalog/GameServer.h"

namespace tiko {

struct AppUpdateRules {
  static constexpr std::string_view ManifestPath = "/tiko/version.json";
  static constexpr std::string_view PackageRootPath = "/assets/spiel/20261016-3d/tiko/";
  static constexpr std::string_view DownloadPagePath = "/tiko/";
  static constexpr std::int64_t MinBytes = 1'048'576;
  static constexpr std::int64_t MaxBytes = 268'435'456;
  static constexpr std::int32_t MaxVersionCode = 1'000'000'000;

  static std::string ManifestUrl(const GameServer& server);
  // Root of all release folders.
  static std::string PackageRoot(const GameServer& server);
  // The general download page.
  static std::string DownloadPage(const GameServer& server);

  static bool Valid(const AppUpdateInfo& info, const GameServer& server);
  // An address on the game server: https, default port, no user information, query, fragment,
  // backslash, percent escape or "..".
  static bool Trusted(std::string_view url, const GameServer& server);
  // Valid and of a higher version code than the installed app.
  static bool Newer(const AppUpdateInfo& info, std::int32_t installedCode, const GameServer& server);
  // Only on the home page, while no run plays or is being prepared and nothing blocks.
  static bool CanNotify(bool playing, bool preparing, bool blocked, std::string_view page);
};

}  // namespace tiko

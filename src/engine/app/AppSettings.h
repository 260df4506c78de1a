#pragma once
// The app's one settings record: a JSON file "settings.json" in the data folder, then
// command-line overrides. Nothing else reads the environment.

#include <string>
#include <vector>

namespace engine {

struct AppSettings {
  std::string serverHost = "127.0.0.1";
  int serverPort = 8443;
  std::string trustedCaFile;
  std::string watchPagePrefix;
  std::string versionName = "0.1.0";
  int versionCode = 1;
  std::string assetsDir;
  std::string dataDir;
  std::string culture = "de-DE";
  // IANA name of the player's time zone; empty: the system's.
  std::string timeZone;

  template <class F>
  void Fields(F& f) {
    f("serverHost", serverHost);
    f("serverPort", serverPort);
    f("trustedCaFile", trustedCaFile);
    f("watchPagePrefix", watchPagePrefix);
    f("versionName", versionName);
    f("versionCode", versionCode);
    f("assetsDir", assetsDir);
    f("dataDir", dataDir);
    f("culture", culture);
    f("timeZone", timeZone);
  }
};

}  // namespace engine

/*
 * Checks which web addresses belong to a game server, when an update record passes, when it counts
 * as newer than the installed version code and when the player may be told. Manifest builds a
 * record that passes against kServer, and the tests change copies of it. A record without a digest
 * is not newer, however low the installed code is. The last test ties the record to its JSON form.
 */
#include "core/catalog/AppUpdateRules.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/Json.h"

namespace tiko {
namespace {

const GameServer kServer{"spiel.example.de", 443};
// The folder PackageRoot must give for kServer; the releases lie below it, so an address in
// release r42 begins with this text and "r42/".
const std::string kRoot = "https://spiel.example.de/assets/spiel/20261016-3d/tiko/";

// The release name stands in release and in both addresses and must agree; a case that changes it
// has to move the addresses as well, or they are what gets refused. The digest is 64 lower-case
// hex digits, the length of a SHA-256 in hex.
AppUpdateInfo Manifest() {
  AppUpdateInfo info;
  info.version = "1.4.2";
  info.release = "r42";
  info.title = "Tiko 1.4.2";
  info.updateUrl = kRoot + "r42/android.html";
  info.downloadUrl = kRoot + "r42/tiko-1.4.2.apk";
  info.sha256 = std::string(64, 'c');
  info.versionCode = 142;
  info.catalogRevision = 7;
  info.bytes = 50'000'000;
  return info;
}

TEST(AppUpdateRules, Addresses) {
  EXPECT_EQ(AppUpdateRules::ManifestUrl(kServer), "https://spiel.example.de/tiko/version.json");
  EXPECT_EQ(AppUpdateRules::PackageRoot(kServer), kRoot);
  EXPECT_EQ(AppUpdateRules::DownloadPage(kServer), "https://spiel.example.de/tiko/");
  // Port 443 is the https default and is left out of the addresses above; 8443 has to be written.
  EXPECT_EQ(AppUpdateRules::ManifestUrl(GameServer{"127.0.0.1", 8443}), "https://127.0.0.1:8443/tiko/version.json");
}

TEST(AppUpdateRules, ManifestChecks) {
  using Change = std::function<void(AppUpdateInfo&)>;
  struct Case {
    const char* what;
    Change change;
    bool valid;
  };
  // Limits are tried on both sides: a version part of 2147483647 passes and one more fails, and a
  // package may have 1,048,576 (1 MiB) to 268,435,456 bytes (256 MiB), both included.
  const std::vector<Case> cases = {
      {"as published", [](AppUpdateInfo&) {}, true},
      {"general download page", [](AppUpdateInfo& i) { i.updateUrl = "https://spiel.example.de/tiko/"; }, true},
      {"empty record", [](AppUpdateInfo& i) { i = AppUpdateInfo{}; }, false},
      {"two-part version", [](AppUpdateInfo& i) { i.version = "1.4"; }, false},
      {"four-part version", [](AppUpdateInfo& i) { i.version = "1.4.2.1"; }, false},
      {"leading letter", [](AppUpdateInfo& i) { i.version = "v1.4.2"; }, false},
      {"line end after the version", [](AppUpdateInfo& i) { i.version = "1.4.2\n"; }, false},
      {"space in the version", [](AppUpdateInfo& i) { i.version = " 1.4.2"; }, false},
      {"empty part", [](AppUpdateInfo& i) { i.version = "1..2"; }, false},
      {"signed part", [](AppUpdateInfo& i) { i.version = "1.+4.2"; }, false},
      {"part too large", [](AppUpdateInfo& i) { i.version = "1.2147483648.0"; }, false},
      {"largest part", [](AppUpdateInfo& i) { i.version = "2147483647.0.0"; }, true},
      {"non-ASCII digit", [](AppUpdateInfo& i) { i.version = "1.\xD9\xA4.2"; }, false},
      {"version code 0", [](AppUpdateInfo& i) { i.versionCode = 0; }, false},
      {"version code 1e9", [](AppUpdateInfo& i) { i.versionCode = 1'000'000'000; }, true},
      {"version code 1e9 + 1", [](AppUpdateInfo& i) { i.versionCode = 1'000'000'001; }, false},
      {"bytes just under 1 MiB", [](AppUpdateInfo& i) { i.bytes = 1'048'575; }, false},
      {"bytes 1 MiB", [](AppUpdateInfo& i) { i.bytes = 1'048'576; }, true},
      {"bytes 256 MiB", [](AppUpdateInfo& i) { i.bytes = 268'435'456; }, true},
      {"bytes over 256 MiB", [](AppUpdateInfo& i) { i.bytes = 268'435'457; }, false},
      {"upper-case digest", [](AppUpdateInfo& i) { i.sha256 = std::string(64, 'C'); }, false},
      {"release r0",
       [](AppUpdateInfo& i) {
         // Both addresses move along to r0, so the case shows that zero passes as a release
         // number.
         i.release = "r0";
         i.downloadUrl = kRoot + "r0/t.apk";
         i.updateUrl = kRoot + "r0/android.html";
       },
       true},
      {"release of nine digits",
       [](AppUpdateInfo& i) {
         i.release = "r123456789";
         i.downloadUrl = kRoot + "r123456789/t.apk";
         i.updateUrl = kRoot + "r123456789/android.html";
       },
       false},
      {"release without digits", [](AppUpdateInfo& i) { i.release = "r"; }, false},
      {"release with a line end", [](AppUpdateInfo& i) { i.release = "r42\n"; }, false},
      {"download in another release", [](AppUpdateInfo& i) { i.downloadUrl = kRoot + "r41/tiko.apk"; }, false},
      {"download in a release that only begins like it",
       [](AppUpdateInfo& i) {
         // The download stays in r42/, whose name begins with r4; comparing without the closing
         // slash would let it pass.
         i.release = "r4";
         i.updateUrl = kRoot + "r4/android.html";
       },
       false},
      {"download not an apk", [](AppUpdateInfo& i) { i.downloadUrl = kRoot + "r42/tiko.zip"; }, false},
      {"download over http",
       [](AppUpdateInfo& i) { i.downloadUrl = "http://spiel.example.de/assets/spiel/20261016-3d/tiko/r42/t.apk"; },
       false},
      {"download with dot-dot", [](AppUpdateInfo& i) { i.downloadUrl = kRoot + "r42/../r41/t.apk"; }, false},
      {"download with query", [](AppUpdateInfo& i) { i.downloadUrl = kRoot + "r42/t.apk?x=.apk"; }, false},
      {"update page of another release", [](AppUpdateInfo& i) { i.updateUrl = kRoot + "r41/android.html"; }, false},
      {"update page elsewhere", [](AppUpdateInfo& i) { i.updateUrl = "https://spiel.example.de/news/"; }, false},
  };
  for (const Case& c : cases) {
    AppUpdateInfo info = Manifest();
    c.change(info);
    EXPECT_EQ(AppUpdateRules::Valid(info, kServer), c.valid) << c.what;
  }
}

TEST(AppUpdateRules, TrustedAddresses) {
  struct Case {
    std::string url;
    bool trusted;
  };
  // The host may differ in case but must match whole, so a longer name that begins with it fails.
  // A percent sign, a query, a fragment, user information, another port, "..", a backslash and a
  // line end are refused as well.
  for (const auto& c : {
           Case{"https://spiel.example.de/tiko/", true},
           Case{"https://SPIEL.example.de/tiko/", true},
           Case{"https://spiel.example.de/ti%6Bo/", false},
           Case{"https://spiel.example.de/tiko/?a=1", false},
           Case{"https://spiel.example.de/tiko/#x", false},
           Case{"https://user@spiel.example.de/tiko/", false},
           Case{"https://spiel.example.de:444/tiko/", false},
           Case{"http://spiel.example.de/tiko/", false},
           Case{"https://spiel.example.de/a..b", false},
           Case{"https://spiel.example.de/tiko\\x", false},
           Case{"https://spiel.example.de/tiko/\n", false},
           Case{"https://spiel.example.de.evil.de/tiko/", false},
           Case{"", false},
       }) {
    EXPECT_EQ(AppUpdateRules::Trusted(c.url, kServer), c.trusted) << c.url;
  }
}

TEST(AppUpdateRules, NewerComparesVersionCodesOnly) {
  AppUpdateInfo info = Manifest();
  EXPECT_FALSE(AppUpdateRules::Newer(info, 142, kServer));
  EXPECT_TRUE(AppUpdateRules::Newer(info, 141, kServer));
  // A higher version text at an equal version code is still not newer.
  info.version = "9.9.9";
  EXPECT_FALSE(AppUpdateRules::Newer(info, 142, kServer));
  // Without a digest the record fails the checks, so even installed code 1 gets no update.
  info.sha256.clear();
  EXPECT_FALSE(AppUpdateRules::Newer(info, 1, kServer));
}

TEST(AppUpdateRules, CanNotifyOnlyOnAQuietHomePage) {
  // The one call that passes; the others change a single argument. The three flags must be false
  // and the page must be "home" in exactly this spelling.
  EXPECT_TRUE(AppUpdateRules::CanNotify(false, false, false, "home"));
  EXPECT_FALSE(AppUpdateRules::CanNotify(true, false, false, "home"));
  EXPECT_FALSE(AppUpdateRules::CanNotify(false, true, false, "home"));
  EXPECT_FALSE(AppUpdateRules::CanNotify(false, false, true, "home"));
  EXPECT_FALSE(AppUpdateRules::CanNotify(false, false, false, "settings"));
  EXPECT_FALSE(AppUpdateRules::CanNotify(false, false, false, "Home"));
}

TEST(AppUpdateRules, ManifestRecordKeysInOrder) {
  // The keys come in another order than they are written in, and six are missing; those keep their
  // defaults, an empty text or 0.
  auto info = JsonRead<AppUpdateInfo>(R"({"versionCode":3,"version":"1.0.0","bytes":2000000})");
  EXPECT_EQ(info.versionCode, 3);
  EXPECT_EQ(info.bytes, 2000000);
  EXPECT_EQ(JsonWrite(info),
            R"({"version":"1.0.0","release":"","title":"","updateUrl":"","downloadUrl":"","sha256":"",)"
            R"("versionCode":3,"catalogRevision":0,"bytes":2000000})");
}

}  // namespace
}  // namespace tiko

/*
 * Turns command-line arguments into a LaunchOptions value. Flags gathers the accepted flags from
 * the built-in list, the settings table and the caller's extras; the CommandLine it builds reads
 * the arguments into flag and value pairs, and From sorts these into typed fields, settings
 * overrides and extras. Overrides stay text under their settings key until ApplyTo converts them
 * into an AppSettings. From runs ApplyTo once on a scratch record, so bad numbers surface while
 * parsing.
 */
#include "engine/app/LaunchOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/Errors.h"

namespace engine {
namespace {

// from_chars ignores the locale, so the decimal sign is a point everywhere. The end check refuses
// trailing text such as "0.5s", and isfinite refuses "inf" and "nan", which from_chars itself
// accepts.
double ParseDouble(const std::string& text, const char* what) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw tiko::ArgumentError(std::string("Not a number for ") + what + ": " + text);
  return value;
}

// The settings the command line overrides, by flag and settings key.
struct SettingFlag {
  const char* flag;
  // Has to equal one of the keys ApplyTo compares with; a key without a branch there would be
  // dropped without an error.
  const char* key;
  // Name of the value in the help text, not a default.
  const char* value;
  const char* help;
};
// A row here is enough for Flags to declare the flag and for From to store its value, but the
// setting takes effect only through its own branch in ApplyTo.
const SettingFlag kSettingFlags[] = {
    {"--data-dir", "dataDir", "DIR", "folder of the player's data and settings.json"},
    {"--assets-dir", "assetsDir", "DIR", "folder the resources are read from"},
    {"--server-host", "serverHost", "HOST", "host of the web server"},
    {"--server-port", "serverPort", "PORT", "port of the web server (1 to 65535)"},
    {"--ca-file", "trustedCaFile", "FILE", "certificate authority the web client trusts (PEM)"},
    {"--watch-prefix", "watchPagePrefix", "URL", "address the watch pages start with"},
    {"--version-name", "versionName", "NAME", "version name the app reports"},
    {"--version-code", "versionCode", "N", "version code the app reports"},
    {"--culture", "culture", "NAME", "culture of texts, numbers and dates (de-DE)"},
    {"--time-zone", "timeZone", "ZONE", "time zone of the game's clock (IANA name; else the system's)"},
};

// Null means the flag is no setting, which lets From go on to treat it as an extra.
const SettingFlag* SettingFor(const std::string& flag) {
  for (const auto& setting : kSettingFlags)
    if (flag == setting.flag) return &setting;
  return nullptr;
}

// Splits at the first 'x', so "540x960" gives width 540 and height 960.
void ReadWindow(const std::string& size, LaunchOptions& options) {
  auto x = size.find('x');
  if (x == std::string::npos) throw tiko::ArgumentError("--window takes WIDTHxHEIGHT.");
  options.windowWidth = static_cast<int>(tiko::WholeNumber(size.substr(0, x), "--window", 1, 16384));
  options.windowHeight = static_cast<int>(tiko::WholeNumber(size.substr(x + 1), "--window", 1, 16384));
}

// The first three numbers end at a comma and the fourth takes all the remaining text. With
// "1,2,3,4,5" the last part is "4,5", which ParseDouble refuses. x and y may be negative; only the
// size has to be positive.
Rect ReadSafeArea(const std::string& text) {
  float parts[4];
  std::size_t start = 0;
  for (int p = 0; p < 4; ++p) {
    std::size_t end = p < 3 ? text.find(',', start) : text.size();
    if (end == std::string::npos) throw tiko::ArgumentError("--safe-area takes x,y,width,height.");
    parts[p] = static_cast<float>(ParseDouble(text.substr(start, end - start), "--safe-area"));
    start = end + 1;
  }
  if (parts[2] <= 0 || parts[3] <= 0) throw tiko::ArgumentError("--safe-area needs a positive size.");
  return Rect{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

// "1/120" is split at the first slash and divided, giving about 0.008333; text without a slash is
// read as seconds.
double LaunchOptions::ParseStep(const std::string& text) {
  double step;
  if (auto slash = text.find('/'); slash != std::string::npos) {
    double num = ParseDouble(text.substr(0, slash), "--fixed-step");
    double den = ParseDouble(text.substr(slash + 1), "--fixed-step");
    if (den == 0) throw tiko::ArgumentError("--fixed-step divides by zero.");
    step = num / den;
  } else {
    step = ParseDouble(text, "--fixed-step");
  }
  // Checks the quotient, not its parts: two finite numbers can still divide to infinity or round
  // to zero, and "-1/-120" passes as a positive step.
  if (!(step > 0) || step > 10) throw tiko::ArgumentError("--fixed-step must be more than 0 and at most 10 seconds.");
  return step;
}

tiko::CommandLine LaunchOptions::Flags(std::string program, const ExtraFlags& extraFlags) {
  std::vector<tiko::FlagSpec> flags = {
      {"--headless", "", "SDL's offscreen video driver, no audio device, no pacing sleep"},
      {"--fixed-step", "STEP", "virtual clocks advance exactly STEP seconds a frame (1/120 or 0.008333)"},
      {"--frames", "N", "stop after N frames (headless without it: 3)"},
      {"--window", "WxH", "window size in screen units (540x960)"},
      {"--safe-area", "X,Y,W,H", "safe area in drawable pixels (else the whole window)"},
      {"--screenshot", "PATH", "write the last frame as a PNG before exiting"},
      {"--input-script", "FILE", "timed touches, keys and mouse events from a JSON file"},
  };
  for (const auto& setting : kSettingFlags) flags.emplace_back(setting.flag, setting.value, setting.help);
  for (const auto& flag : extraFlags.switches) flags.emplace_back(flag.name, "", flag.help);
  // An empty value name marks a switch in these specs, so a flag that takes a value gets "VALUE"
  // when its caller named none.
  for (const auto& flag : extraFlags.withValue)
    flags.emplace_back(flag.name, flag.value.empty() ? "VALUE" : flag.value, flag.help);
  return tiko::CommandLine(std::move(program), std::move(flags));
}

LaunchOptions LaunchOptions::Parse(int argc, char** argv, const ExtraFlags& extraFlags) {
  std::vector<std::string> arguments;
  // Starts at 1 because argv[0] is the program's name.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return Parse(arguments, extraFlags);
}

LaunchOptions LaunchOptions::Parse(const std::vector<std::string>& arguments, const ExtraFlags& extraFlags) {
  return From(Flags("", extraFlags).Read(arguments));
}

bool LaunchOptions::HasExtra(const std::string& flag) const { return Extra(flag).has_value(); }

// Keeps looping after a match, so the last of repeated flags wins. A switch that was given yields
// an empty string, not nullopt, which is why HasExtra tests for presence and not for content.
std::optional<std::string> LaunchOptions::Extra(const std::string& flag) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : extras)
    if (name == flag) found = value;
  return found;
}

LaunchOptions LaunchOptions::From(const std::vector<tiko::GivenFlag>& given) {
  LaunchOptions options;
  // Pairs are handled in the order given: a repeated flag overwrites its field, while repeated
  // settings and extras pile up and are resolved when read.
  for (const auto& [flag, value] : given) {
    if (flag == "--headless")
      options.headless = true;
    else if (flag == "--fixed-step")
      options.fixedStep = ParseStep(value);
    else if (flag == "--frames")
      options.frames = tiko::WholeNumber(value, flag, 1, std::numeric_limits<std::int32_t>::max());
    else if (flag == "--window")
      ReadWindow(value, options);
    else if (flag == "--safe-area")
      options.safeArea = ReadSafeArea(value);
    else if (flag == "--screenshot")
      options.screenshotPath = value;
    else if (flag == "--input-script")
      options.inputScriptPath = value;
    else if (const SettingFlag* setting = SettingFor(flag))
      options.settingOverrides.emplace_back(setting->key, value);
    else if (flag != "--help")
      options.extras.emplace_back(flag, value);  // only declared flags are read
  }
  AppSettings checked;
  options.ApplyTo(checked);  // a malformed setting is refused with the other arguments
  return options;
}

// Returns the raw text of the last override for the key, the same one that wins in ApplyTo.
std::optional<std::string> LaunchOptions::Override(const std::string& key) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : settingOverrides)
    if (name == key) found = value;
  return found;
}

// Applies overrides in order, so the later of two for one key stands, and fields without an
// override keep their value. A bad number throws midway, with the earlier overrides already
// written.
void LaunchOptions::ApplyTo(AppSettings& settings) const {
  for (const auto& [key, value] : settingOverrides) {
    if (key == "dataDir")
      settings.dataDir = value;
    else if (key == "assetsDir")
      settings.assetsDir = value;
    else if (key == "serverHost")
      settings.serverHost = value;
    else if (key == "serverPort")
      settings.serverPort = static_cast<int>(tiko::WholeNumber(value, "--server-port", 1, 65535));
    else if (key == "trustedCaFile")
      settings.trustedCaFile = value;
    else if (key == "watchPagePrefix")
      settings.watchPagePrefix = value;
    else if (key == "versionName")
      settings.versionName = value;
    else if (key == "versionCode")
      settings.versionCode = static_cast<int>(tiko::WholeNumber(value, "--version-code", 0, 2147483647LL));
    else if (key == "culture")
      settings.culture = value;
    else if (key == "timeZone")
      settings.timeZone = value;
  }
}

}  // namespace engine

#include "engine/app/LaunchOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/Errors.h"

namespace engine {
namespace {

long long ParseInteger(const std::string& text, const char* what) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw tiko::ArgumentError(std::string("Not a whole number for ") + what + ": " + text);
  return value;
}

double ParseDouble(const std::string& text, const char* what) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    throw tiko::ArgumentError(std::string("Not a number for ") + what + ": " + text);
  return value;
}

const char* const kSettingFlags[][2] = {
    {"--data-dir", "dataDir"},         {"--assets-dir", "assetsDir"},     {"--server-host", "serverHost"},
    {"--server-port", "serverPort"},   {"--ca-file", "trustedCaFile"},    {"--watch-prefix", "watchPagePrefix"},
    {"--version-name", "versionName"}, {"--version-code", "versionCode"}, {"--culture", "culture"},
    {"--time-zone", "timeZone"},
};

}  // namespace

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
  if (!(step > 0) || step > 10) throw tiko::ArgumentError("--fixed-step must be more than 0 and at most 10 seconds.");
  return step;
}

LaunchOptions LaunchOptions::Parse(int argc, char** argv, const ExtraFlags& extraFlags) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  return Parse(arguments, extraFlags);
}

bool LaunchOptions::HasExtra(const std::string& flag) const { return Extra(flag).has_value(); }

std::optional<std::string> LaunchOptions::Extra(const std::string& flag) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : extras)
    if (name == flag) found = value;
  return found;
}

LaunchOptions LaunchOptions::Parse(const std::vector<std::string>& arguments, const ExtraFlags& extraFlags) {
  auto listed = [](const std::vector<std::string>& list, const std::string& flag) {
    return std::find(list.begin(), list.end(), flag) != list.end();
  };
  LaunchOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= arguments.size()) throw tiko::ArgumentError(flag + " needs a value.");
      return arguments[++i];
    };
    if (flag == "--headless") {
      options.headless = true;
    } else if (flag == "--fixed-step") {
      options.fixedStep = ParseStep(value());
    } else if (flag == "--frames") {
      long long frames = ParseInteger(value(), "--frames");
      if (frames < 1) throw tiko::ArgumentError("--frames must be at least 1.");
      options.frames = frames;
    } else if (flag == "--window") {
      const std::string& size = value();
      auto x = size.find('x');
      if (x == std::string::npos) throw tiko::ArgumentError("--window takes WIDTHxHEIGHT.");
      long long w = ParseInteger(size.substr(0, x), "--window"), h = ParseInteger(size.substr(x + 1), "--window");
      if (w < 1 || h < 1 || w > 16384 || h > 16384) throw tiko::ArgumentError("--window size out of range.");
      options.windowWidth = static_cast<int>(w);
      options.windowHeight = static_cast<int>(h);
    } else if (flag == "--safe-area") {
      const std::string& text = value();
      float parts[4];
      std::size_t start = 0;
      for (int p = 0; p < 4; ++p) {
        std::size_t end = p < 3 ? text.find(',', start) : text.size();
        if (end == std::string::npos) throw tiko::ArgumentError("--safe-area takes x,y,width,height.");
        parts[p] = static_cast<float>(ParseDouble(text.substr(start, end - start), "--safe-area"));
        start = end + 1;
      }
      if (parts[2] <= 0 || parts[3] <= 0) throw tiko::ArgumentError("--safe-area needs a positive size.");
      options.safeArea = Rect{parts[0], parts[1], parts[2], parts[3]};
    } else if (flag == "--screenshot") {
      options.screenshotPath = value();
    } else if (flag == "--input-script") {
      options.inputScriptPath = value();
    } else if (listed(extraFlags.switches, flag)) {
      options.extras.emplace_back(flag, "");
    } else if (listed(extraFlags.withValue, flag)) {
      options.extras.emplace_back(flag, value());
    } else {
      bool known = false;
      for (const auto& [name, key] : kSettingFlags)
        if (flag == name) {
          options.settingOverrides.emplace_back(key, value());
          known = true;
          break;
        }
      if (!known) throw tiko::ArgumentError("Unknown argument: " + flag);
    }
  }
  return options;
}

std::optional<std::string> LaunchOptions::Override(const std::string& key) const {
  std::optional<std::string> found;
  for (const auto& [name, value] : settingOverrides)
    if (name == key) found = value;
  return found;
}

void LaunchOptions::ApplyTo(AppSettings& settings) const {
  for (const auto& [key, value] : settingOverrides) {
    if (key == "dataDir")
      settings.dataDir = value;
    else if (key == "assetsDir")
      settings.assetsDir = value;
    else if (key == "serverHost")
      settings.serverHost = value;
    else if (key == "serverPort") {
      long long port = ParseInteger(value, "--server-port");
      if (port < 1 || port > 65535) throw tiko::ArgumentError("--server-port must be 1 to 65535.");
      settings.serverPort = static_cast<int>(port);
    } else if (key == "trustedCaFile")
      settings.trustedCaFile = value;
    else if (key == "watchPagePrefix")
      settings.watchPagePrefix = value;
    else if (key == "versionName")
      settings.versionName = value;
    else if (key == "versionCode") {
      long long code = ParseInteger(value, "--version-code");
      if (code < 0 || code > 2147483647LL) throw tiko::ArgumentError("--version-code out of range.");
      settings.versionCode = static_cast<int>(code);
    } else if (key == "culture")
      settings.culture = value;
    else if (key == "timeZone")
      settings.timeZone = value;
  }
}

}  // namespace engine

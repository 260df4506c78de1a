#pragma once
// What the command line asks of a run:
//   --headless                 SDL's offscreen video driver, no audio device, no pacing sleep
//   --fixed-step 1/120         virtual clocks advancing exactly this step per frame ("1/120" or
//                              seconds, e.g. 0.008333)
//   --frames N                 stop after N frames (headless without it: 3 frames)
//   --window 540x960           window size in screen units
//   --safe-area x,y,w,h        safe area in drawable pixels (else the whole window)
//   --screenshot PATH          write the last frame as a PNG before exiting
//   --input-script FILE        timed touches, keys and mouse events from a JSON file (InputScript.h)
//   --data-dir, --assets-dir, --server-host, --server-port, --ca-file, --watch-prefix,
//   --version-name, --version-code, --culture, --time-zone   settings overrides
//   --help                     the list of flags, one line each (`Flags().Usage()`)
// Layers above may declare flags of their own (switches, or flags taking a value), each with its
// line of help; they are kept in `extras`. Any other argument, and a malformed value, raises
// ArgumentError, so a typo never passes silently.

#include <optional>
#include <string>
#include <vector>

#include "base/CommandLine.h"
#include "engine/app/AppSettings.h"
#include "engine/math/Geometry.h"

namespace engine {

struct LaunchOptions {
  bool headless = false;
  std::optional<double> fixedStep;
  std::optional<long long> frames;
  int windowWidth = 540;
  int windowHeight = 960;
  std::optional<Rect> safeArea;
  std::string screenshotPath;
  std::string inputScriptPath;
  // Settings given on the command line, applied over the settings file.
  std::vector<std::pair<std::string, std::string>> settingOverrides;
  // Declared flags of other layers with their values ("" for a switch).
  std::vector<std::pair<std::string, std::string>> extras;

  // A flag's name, and its help line (with the name of its value for `withValue`).
  struct ExtraFlags {
    std::vector<tiko::FlagSpec> switches;
    std::vector<tiko::FlagSpec> withValue;
  };
  // Every flag a run accepts: these and the extras; `Main` of the result runs a program with the
  // shared --help and refusal protocol.
  static tiko::CommandLine Flags(std::string program, const ExtraFlags& extraFlags = {});
  static LaunchOptions From(const std::vector<tiko::GivenFlag>& given);
  static LaunchOptions Parse(const std::vector<std::string>& arguments, const ExtraFlags& extraFlags = {});
  static LaunchOptions Parse(int argc, char** argv, const ExtraFlags& extraFlags = {});
  bool HasExtra(const std::string& flag) const;
  std::optional<std::string> Extra(const std::string& flag) const;
  // Reads "1/120" or a decimal number of seconds; raises ArgumentError unless positive and finite.
  static double ParseStep(const std::string& text);
  // Applies the overrides to a settings record; raises ArgumentError for a bad number.
  void ApplyTo(AppSettings& settings) const;
  std::optional<std::string> Override(const std::string& key) const;
};

}  // namespace engine

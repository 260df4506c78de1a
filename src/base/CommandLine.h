#pragma once
// The command lines of the project's programs: each flag declared once with a one-line help,
// arguments read strictly (an unknown flag, a missing value or a malformed number is refused,
// never skipped), and one exit protocol for every program: --help prints the usage and ends with
// 0; a refused argument prints one line naming it, then the usage, on standard error and ends
// with 2.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Errors.h"

namespace tiko {

struct FlagSpec {
  FlagSpec(const char* name, std::string value = {}, std::string help = {}, bool required = false);
  FlagSpec(std::string name, std::string value = {}, std::string help = {}, bool required = false);

  std::string name;   // "--port"
  std::string value;  // what the value is called ("N"); "" for a switch
  std::string help;   // one line
  bool required = false;
};

struct GivenFlag {
  std::string name;
  std::string value;  // "" for a switch
};

class CommandLine {
 public:
  // "--help" is always accepted.
  CommandLine(std::string program, std::vector<FlagSpec> flags);

  // The flags in the order given. Raises ArgumentError for an unknown flag, a flag without its
  // value or a required flag left out.
  std::vector<GivenFlag> Read(const std::vector<std::string>& arguments) const;
  // "usage: <program> [flags]", then one line per flag.
  std::string Usage() const;

  // Reads the arguments, makes the options with `make` (which raises ArgumentError for a bad
  // value) and returns what `run` returns with them, or the protocol's exit code.
  template <class Make, class Run>
  int Main(int argc, char** argv, const Make& make, const Run& run) const {
    std::optional<std::invoke_result_t<Make, const std::vector<GivenFlag>&>> options;
    try {
      auto given = Read(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
      if (AsksForHelp(given)) return PrintUsage();
      options.emplace(make(given));
    } catch (const ArgumentError& error) {
      return Refuse(error.what());
    }
    return run(*options);
  }

 private:
  static bool AsksForHelp(const std::vector<GivenFlag>& given);
  const FlagSpec* Find(std::string_view name) const;
  int PrintUsage() const;
  int Refuse(std::string_view message) const;

  std::string program_;
  std::vector<FlagSpec> flags_;
};

// The value of a flag as a whole number from `min` to `max` (decimal digits, an optional "-");
// raises ArgumentError naming the flag otherwise.
long long WholeNumber(std::string_view text, std::string_view flag, long long min, long long max);

}  // namespace tiko

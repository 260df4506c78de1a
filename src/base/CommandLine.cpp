/*
 * Matches arguments by exact name against one flag table, which the constructor completes and
 * nothing changes later, so what Read accepts and what Usage lists cannot drift apart. Read yields
 * name and value pairs in the order given, repeats included, with the values still plain text.
 * WholeNumber turns such a text into a number; its ArgumentError, like Read's, ends in Refuse when
 * raised while Main prepares the options.
 */
#include "base/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tiko {
namespace {

constexpr std::string_view kHelp = "--help";

std::string Shown(const FlagSpec& flag) { return flag.value.empty() ? flag.name : flag.name + " " + flag.value; }

}  // namespace

FlagSpec::FlagSpec(const char* name, std::string value, std::string help, bool required)
    : FlagSpec(std::string(name), std::move(value), std::move(help), required) {}

FlagSpec::FlagSpec(std::string name, std::string value, std::string help, bool required)
    : name(std::move(name)), value(std::move(value)), help(std::move(help)), required(required) {}

CommandLine::CommandLine(std::string program, std::vector<FlagSpec> flags)
    : program_(std::move(program)), flags_(std::move(flags)) {
  // Added last, so it closes the usage list; the empty value makes it a switch.
  flags_.emplace_back(std::string(kHelp), "", "print this list and exit");
}

const FlagSpec* CommandLine::Find(std::string_view name) const {
  auto it = std::find_if(flags_.begin(), flags_.end(), [&](const FlagSpec& flag) { return flag.name == name; });
  return it == flags_.end() ? nullptr : &*it;
}

std::vector<GivenFlag> CommandLine::Read(const std::vector<std::string>& arguments) const {
  std::vector<GivenFlag> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const FlagSpec* flag = Find(arguments[i]);
    if (!flag) throw ArgumentError("Unknown argument: " + arguments[i]);
    if (flag->value.empty()) {
      given.push_back({flag->name, ""});
      continue;
    }
    if (i + 1 >= arguments.size()) throw ArgumentError(flag->name + " needs a value.");
    // The next argument is taken as it stands, even with a leading dash, so "--port -5" gives
    // "-5".
    given.push_back({flag->name, arguments[++i]});
  }
  // Comes before the required check, so "--help" alone works; an unknown argument has already
  // raised by now.
  if (AsksForHelp(given)) return given;
  for (const auto& flag : flags_) {
    bool present = std::any_of(given.begin(), given.end(), [&](const GivenFlag& g) { return g.name == flag.name; });
    if (flag.required && !present) throw ArgumentError(flag.name + " is required.");
  }
  return given;
}

std::string CommandLine::Usage() const {
  std::size_t width = 0;
  for (const auto& flag : flags_) width = std::max(width, Shown(flag).size());
  std::string usage = "usage: " + program_ + " [flags]\n";
  for (const auto& flag : flags_) {
    std::string shown = Shown(flag);
    // Pads to the widest flag plus two: beside "--port N" (8), "--help" (6) gets 8 - 6 + 2 = 4
    // spaces.
    usage += "  " + shown + std::string(width - shown.size() + 2, ' ') + flag.help;
    usage += flag.required ? " (required)\n" : "\n";
  }
  return usage;
}

bool CommandLine::AsksForHelp(const std::vector<GivenFlag>& given) {
  return std::any_of(given.begin(), given.end(), [](const GivenFlag& flag) { return flag.name == kHelp; });
}

int CommandLine::PrintUsage() const {
  std::fputs(Usage().c_str(), stdout);
  return 0;
}

int CommandLine::Refuse(std::string_view message) const {
  std::string text = program_ + ": " + std::string(message) + "\n" + Usage();
  std::fputs(text.c_str(), stderr);
  return 2;
}

long long WholeNumber(std::string_view text, std::string_view flag, long long min, long long max) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "12x" reads 12 and only the end
  // check refuses it; empty or overflowing text sets the error.
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    throw ArgumentError(std::string(flag) + " takes a whole number from " + std::to_string(min) + " to " +
                        std::to_string(max) + ", not \"" + std::string(text) + "\".");
  return value;
}

}  // namespace tiko

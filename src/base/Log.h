#pragma once
// Logging: info, warning and error lines, plus machine-readable lines that start with a tag in
// capitals ("TIKO_BOOT ..."). The sink is injectable so tests can assert what was logged.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tiko {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level) noexcept;

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Replace the sink (an empty function restores the default, standard error); returns the old one.
LogSink SetLogSink(LogSink sink);

void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
// A machine-readable line: the tag, a space, then the text ("TIKO_BOOT step=3").
void LogTagged(std::string_view tag, std::string_view text);
// A warning made of a context text, ": " and the error's message, the form every feature uses
// when it catches a failure.
void LogFailure(std::string_view context, const std::exception& error);

// Collects every line while it lives, then puts the previous sink back.
class LogCapture {
 public:
  struct Line {
    LogLevel level;
    std::string text;
  };
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<Line>& Lines() const noexcept { return lines_; }
  bool Contains(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  LogSink previous_;
};

}  // namespace tiko

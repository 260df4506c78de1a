/*
 * Sends info, warning and error lines to one replaceable sink shared by the whole process, or to
 * standard error while none is set. The public functions build their text and pass it to Write,
 * which copies the sink under the mutex and calls the copy afterwards. LogCapture swaps its own
 * sink in and the previous one back through SetLogSink, so nested captures must end in reverse
 * order.
 */
#include "base/Log.h"

#include <cstdio>
#include <mutex>

namespace tiko {
namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

LogSink& CurrentSink() {
  static LogSink sink;
  return sink;
}

void Write(LogLevel level, std::string_view text) {
  // The sink runs after the lock is released, so a sink that logs or calls SetLogSink does not
  // deadlock on the non-recursive mutex.
  LogSink sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = CurrentSink();
  }
  if (sink) {
    sink(level, text);
    return;
  }
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
               static_cast<int>(text.size()), text.data());
}

}  // namespace

std::string_view LogLevelName(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

LogSink SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  auto previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

void LogInfo(std::string_view text) { Write(LogLevel::Info, text); }
void LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void LogError(std::string_view text) { Write(LogLevel::Error, text); }

void LogTagged(std::string_view tag, std::string_view text) {
  std::string line(tag);
  if (!text.empty()) {
    line += ' ';
    line += text;
  }
  Write(LogLevel::Info, line);
}

void LogFailure(std::string_view context, const std::exception& error) {
  std::string line(context);
  line += ": ";
  line += error.what();
  Write(LogLevel::Warning, line);
}

LogCapture::LogCapture() {
  previous_ = SetLogSink([this](LogLevel level, std::string_view text) {
    lines_.push_back({level, std::string(text)});
  });
}

LogCapture::~LogCapture() { SetLogSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view fragment) const {
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace tiko

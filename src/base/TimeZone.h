#pragma once
// Time zones from the system's tz database (TZif files under /usr/share/zoneinfo), read by our own
// small reader so that every zone is an immutable value: any number of zones can be used at once
// from any thread, and nothing touches the process-wide TZ setting.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tiko {

class TimeZone {
 public:
  // How one local wall-clock second maps to UTC.
  enum class LocalKind {
    Unique,     // exactly one instant
    Gap,        // skipped when the clocks went forward: no instant
    Ambiguous,  // repeated when the clocks went back: two instants
  };
  struct LocalMapping {
    LocalKind kind = LocalKind::Unique;
    // Offsets (seconds east of UTC) of the two candidates. Unique: both equal. Gap: the offset
    // before and after the jump. Ambiguous: the offset of the first and of the second occurrence.
    std::int32_t earlierOffset = 0;
    std::int32_t laterOffset = 0;
    // For an ambiguous second: whether each occurrence is daylight time.
    bool earlierDaylight = false;
    bool laterDaylight = false;
  };

  // The built-in UTC zone (no file needed).
  static std::shared_ptr<const TimeZone> Utc();
  // A zone of the system tz database by IANA name ("Europe/Berlin"). A name that could leave the
  // database folder raises ArgumentError; an unknown zone raises ArgumentError; a corrupt file
  // raises InvalidData. Zones are cached; the result is shared and immutable.
  static std::shared_ptr<const TimeZone> Find(std::string_view name);
  // The zone named by TZ (an IANA name, optionally with a leading ':', or a POSIX rule such as
  // "CET-1CEST,M3.5.0,M10.5.0/3"), else the system's local zone (/etc/localtime), else UTC.
  static std::shared_ptr<const TimeZone> SystemDefault();
  // A zone from the bytes of a TZif file.
  static std::shared_ptr<const TimeZone> FromTzif(std::string name, std::string_view bytes);
  // A zone from a POSIX TZ rule alone; raises ArgumentError for a malformed rule.
  static std::shared_ptr<const TimeZone> FromPosixRule(std::string_view rule);

  const std::string& Name() const noexcept { return name_; }
  // Offset from UTC, in seconds east, at a UTC instant given in Unix seconds.
  std::int32_t OffsetAt(std::int64_t unixSeconds) const;
  bool IsDaylightAt(std::int64_t unixSeconds) const;
  // How a local wall-clock time (seconds since 1970-01-01 00:00 local) maps to UTC.
  LocalMapping MapLocal(std::int64_t localSeconds) const;

  struct Type {
    std::int32_t offset = 0;
    bool daylight = false;
  };
  struct Transition {
    std::int64_t at = 0;  // Unix seconds (UTC) from which `type` applies
    std::size_t type = 0;
  };
  // A POSIX rule: standard time with an optional yearly daylight-saving period.
  struct Rule {
    struct Date {
      enum class Form { Julian1, Julian0, MonthWeekDay } form = Form::MonthWeekDay;
      int day = 0;               // Julian1: 1..365 (no Feb 29); Julian0: 0..365; MonthWeekDay: weekday 0..6
      int month = 0;             // 1..12
      int week = 0;              // 1..5 (5 = last)
      std::int32_t time = 7200;  // seconds of local time after midnight, may be negative or > 24 h
    };
    std::int32_t standardOffset = 0;  // seconds east
    bool hasDaylight = false;
    std::int32_t daylightOffset = 0;
    Date start, end;
  };

  TimeZone(std::string name, std::vector<Type> types, std::vector<Transition> transitions, std::optional<Rule> rule);

 private:
  Type TypeAt(std::int64_t unixSeconds) const;

  std::string name_;
  std::vector<Type> types_;
  std::vector<Transition> transitions_;
  std::optional<Rule> rule_;
};

// Parse a POSIX TZ rule; nullopt when malformed.
std::optional<TimeZone::Rule> ParsePosixRule(std::string_view text);

}  // namespace tiko

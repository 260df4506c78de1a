#pragma once
// Dates and times as the game stores and compares them: a tick count (100 ns since 0001-01-01
// 00:00) with a kind (UTC, local or unspecified), conversions through a time zone, the
// "yyyy-MM-dd" day keys and Monday-based week keys, the ISO-8601 round-trip text with seven
// fraction digits, Unix seconds, a wrapping millisecond tick count, and German date patterns.
//
// Local values do not carry their zone: every conversion takes the zone it means, normally the
// one of the injected Clock.

#include <chrono>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tiko {

class TimeZone;

inline constexpr std::int64_t kTicksPerMillisecond = 10'000;
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
inline constexpr std::int64_t kTicksPerDay = 24 * kTicksPerHour;
// 9999-12-31 23:59:59.9999999, the last representable moment.
inline constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;
// 1970-01-01 00:00 in ticks.
inline constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// ---- calendar arithmetic (proleptic Gregorian) -------------------------------------------------

constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
constexpr std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }
constexpr bool IsLeapYear(std::int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }
constexpr int DaysInMonth(std::int64_t year, int month) {
  constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}
// Days since 1970-01-01 of a calendar date (any month/day within range).
constexpr std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  std::int64_t era = FloorDiv(year, 400);
  std::int64_t yoe = year - era * 400;
  std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};
constexpr CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  std::int64_t era = FloorDiv(days, 146097);
  std::int64_t doe = days - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2), month, day};
}
constexpr int CivilYearFromDays(std::int64_t days) { return static_cast<int>(CivilFromDays(days).year); }

// ---- the date-time value -----------------------------------------------------------------------

enum class DateTimeKind { Unspecified, Utc, Local };
enum class DayOfWeek { Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
 public:
  // 0001-01-01 00:00:00, unspecified.
  constexpr DateTime() = default;
  // Raise ArgumentOutOfRange outside 0..kMaxTicks / outside real calendar dates.
  static DateTime FromTicks(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                            DateTimeKind kind = DateTimeKind::Unspecified);
  // A UTC moment from Unix seconds; ArgumentOutOfRange outside years 1..9999.
  static DateTime FromUnixSeconds(std::int64_t seconds);
  // A UTC moment from the system clock's time (file times through std::chrono::clock_cast),
  // rounded down to whole ticks; ArgumentOutOfRange outside years 1..9999.
  static DateTime FromSystemTime(std::chrono::system_clock::time_point time);

  std::int64_t Ticks() const noexcept { return ticks_; }
  DateTimeKind Kind() const noexcept { return kind_; }
  int Year() const noexcept;
  int Month() const noexcept;
  int Day() const noexcept;
  int Hour() const noexcept;
  int Minute() const noexcept;
  int Second() const noexcept;
  // The ticks within the second, 0..9,999,999.
  int FractionTicks() const noexcept;
  DayOfWeek WeekDay() const noexcept;
  // Whole days since 0001-01-01.
  std::int64_t DayNumber() const noexcept { return ticks_ / kTicksPerDay; }
  // Midnight of the same day, same kind.
  DateTime Date() const noexcept;
  // The same clock reading with another kind (no conversion).
  DateTime WithKind(DateTimeKind kind) const noexcept;

  // Arithmetic keeps the kind; ArgumentOutOfRange when the result leaves the range.
  DateTime AddTicks(std::int64_t ticks) const;
  DateTime AddSeconds(std::int64_t seconds) const;
  DateTime AddDays(std::int64_t days) const;

  // To UTC: a local or unspecified value is read as local time of the zone. A local time that
  // the clocks skipped (spring gap) is read with the offset before the jump; a repeated local
  // time (autumn fold) is read as standard time unless it came from a conversion of its first
  // occurrence. The result is clamped to the representable range.
  DateTime ToUniversalTime(const TimeZone& zone) const;
  // To local time of the zone: a UTC or unspecified value is read as UTC; a local one stays.
  DateTime ToLocalTime(const TimeZone& zone) const;
  // Offset from UTC (seconds east) that this value has in the zone: 0 for UTC values, the local
  // offset for local and unspecified ones.
  std::int32_t OffsetIn(const TimeZone& zone) const;
  // Unix seconds of the moment (after ToUniversalTime), rounded down.
  std::int64_t ToUnixSeconds(const TimeZone& zone) const;

  // Comparison and equality look at the ticks only, whatever the kinds.
  friend bool operator==(const DateTime& a, const DateTime& b) noexcept { return a.ticks_ == b.ticks_; }
  friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) noexcept {
    return a.ticks_ <=> b.ticks_;
  }

 private:
  constexpr DateTime(std::int64_t ticks, DateTimeKind kind, bool firstOfFold) noexcept
      : ticks_(ticks), kind_(kind), firstOfFold_(firstOfFold) {}
  std::int32_t LocalOffset(const TimeZone& zone) const;

  std::int64_t ticks_ = 0;
  DateTimeKind kind_ = DateTimeKind::Unspecified;
  // A local value produced from the first occurrence of a repeated local hour.
  bool firstOfFold_ = false;
};

// Test output: the round-trip text, a local value without offset and marked "(local)".
void PrintTo(const DateTime& value, std::ostream* out);

// Ticks from one moment to another (to − from), ignoring the kinds.
std::int64_t TicksBetween(const DateTime& from, const DateTime& to) noexcept;
// Whole calendar days from the date of one value to the date of another (to − from).
std::int64_t WholeDaysBetween(const DateTime& from, const DateTime& to) noexcept;

// ---- day and week keys -------------------------------------------------------------------------

// The value's own date as "yyyy-MM-dd", whatever its kind.
std::string DayKey(const DateTime& value);
// The UTC date of a moment: a local value is converted first; an unspecified one is taken as UTC.
std::string UtcDayKey(const DateTime& value, const TimeZone& zone);
// The local calendar date of a moment: a UTC value is converted first; an unspecified one is
// taken as local already.
std::string LocalDayKey(const DateTime& value, const TimeZone& zone);
// Strict "yyyy-MM-dd": exactly ten characters, ASCII digits, a real calendar date from year 1.
// The result is midnight of that date, unspecified.
std::optional<DateTime> TryParseDayKey(std::string_view text);
// Whole days from one day key to another; nullopt when either does not parse.
std::optional<std::int64_t> DaysBetweenKeys(std::string_view from, std::string_view to);
// Monday 00:00 UTC of the week that holds the moment (a local value is converted to UTC, an
// unspecified one is taken as UTC); the result is a UTC value.
DateTime WeekStart(const DateTime& value, const TimeZone& zone);
// The day key of WeekStart.
std::string WeekKey(const DateTime& value, const TimeZone& zone);

// ---- ISO-8601 round trip -----------------------------------------------------------------------

// "yyyy-MM-ddTHH:mm:ss.fffffff" followed by "Z" for UTC, the zone's offset "±hh:mm" for local,
// nothing for unspecified.
std::string FormatRoundTrip(const DateTime& value, const TimeZone& zone);
// The same for UTC and unspecified values; a local value raises InvalidOperation (it needs a zone).
std::string FormatRoundTrip(const DateTime& value);
// Strict reading of that form: date, 'T', time with seconds, an optional '.' with 1 to 7
// fraction digits, then "Z" (→ UTC), "±hh:mm" up to ±14:00 (→ local time of the zone) or nothing
// (→ unspecified). Anything else, also surrounding spaces, gives nullopt.
std::optional<DateTime> TryParseRoundTrip(std::string_view text, const TimeZone& zone);
// As above, raising InvalidData for malformed text.
DateTime ParseRoundTrip(std::string_view text, const TimeZone& zone);

// ---- wrapping millisecond tick count -----------------------------------------------------------

// A 32-bit millisecond count that wraps around like Environment.TickCount: all arithmetic on it
// goes through unsigned 32-bit values, so it never overflows.
constexpr std::int32_t WrapTickCount(std::uint64_t milliseconds) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(milliseconds));
}
constexpr std::int32_t AddTickCount(std::int32_t ticks, std::int32_t delta) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(ticks) + static_cast<std::uint32_t>(delta));
}
// Milliseconds from one reading to a later one, correct across one wrap.
constexpr std::uint32_t TickCountElapsed(std::int32_t from, std::int32_t to) noexcept {
  return static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from);
}

// ---- German date patterns ----------------------------------------------------------------------

// Formats a value's own clock reading with a German (de-DE) custom pattern: d, dd, ddd ("Mo."),
// dddd ("Montag"), M, MM, MMM ("Jan.", "März"), MMMM ("Januar"), y (year mod 100), yy, yyyy (the
// year padded to as many digits as letters), H, HH, h, hh (12-hour clock), m, mm, s, ss, ':' (the
// time separator ":"), '/' (the date separator "."), text in '…' or "…", \x for one literal
// character and '%' before a lone letter; every other character is copied. The pattern letters
// f, F, t, z, K and g are not supported and raise ArgumentError, as does an unclosed quote. A
// one-letter pattern is read as a custom pattern too.
std::string FormatGerman(const DateTime& value, std::string_view pattern);

}  // namespace tiko

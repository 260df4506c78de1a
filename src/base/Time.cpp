/*
 * Turns tick counts into calendar dates, texts and keys and back, and moves values between UTC and
 * a zone's local time. Nearly everything passes through the tick count: writers split it with
 * CivilOf and AppendDigits, readers check digits and ranges before building one, so a DateTime
 * stays within 0..kMaxTicks. Conversions ask the TimeZone for an offset. ToLocalTime also marks
 * the first pass through a repeated hour, and LocalOffset later uses that mark to find the same
 * moment again. The Try functions answer malformed text with nullopt, while the factories and the
 * arithmetic throw.
 */
#include "base/Time.h"

#include <algorithm>
#include <array>
#include <ostream>

#include "base/Errors.h"
#include "base/TimeZone.h"

namespace tiko {
namespace {

// The bounds in whole seconds, from -62135596800 to 253402300799. The upper division drops the
// last fraction, so the final second of year 9999 is still accepted.
constexpr std::int64_t kUnixMinSeconds = -kUnixEpochTicks / kTicksPerSecond;
constexpr std::int64_t kUnixMaxSeconds = (kMaxTicks - kUnixEpochTicks) / kTicksPerSecond;
// Days from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kEpochDay = kUnixEpochTicks / kTicksPerDay;

// Seconds since 1970-01-01 of a clock reading, rounded down.
std::int64_t EpochSeconds(std::int64_t ticks) { return FloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond); }

// Plain division is enough because ticks are never negative. Subtracting kEpochDay (719162) moves
// the day count from year 1 to the 1970 base that CivilFromDays expects.
CivilDate CivilOf(std::int64_t ticks) { return CivilFromDays(ticks / kTicksPerDay - kEpochDay); }

// Writes a value that must not be negative, padded with zeros to at least `width` digits. A longer
// number is written in full: 7 with width 2 gives "07", 123 with width 2 gives "123".
void AppendDigits(std::string& out, std::int64_t value, int width) {
  std::array<char, 24> digits{};
  int count = 0;
  // Digits come out lowest first, so they are buffered and then written backwards. The loop runs
  // at least once so that 0 still yields one digit.
  do {
    digits[static_cast<std::size_t>(count++)] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  for (int i = count; i < width; ++i) out.push_back('0');
  while (count > 0) out.push_back(digits[static_cast<std::size_t>(--count)]);
}

void AppendDate(std::string& out, std::int64_t ticks) {
  auto date = CivilOf(ticks);
  AppendDigits(out, date.year, 4);
  out.push_back('-');
  AppendDigits(out, date.month, 2);
  out.push_back('-');
  AppendDigits(out, date.day, 2);
}

// Reads exactly `count` ASCII digits at `at`.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Checked before any character is read, so callers may ask for positions past the end and get
  // nullopt.
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "yyyy-MM-dd" at the start of text, as ticks of its midnight.
std::optional<std::int64_t> ReadDate(std::string_view text) {
  auto year = Digits(text, 0, 4);
  auto month = Digits(text, 5, 2);
  auto day = Digits(text, 8, 2);
  // The separators are looked at only after all three fields were read, which proves that the text
  // has at least ten characters. Testing text[4] or text[7] first could read past the end.
  if (!year || !month || !day || text[4] != '-' || text[7] != '-') return std::nullopt;
  // The month has to be checked before the day, because DaysInMonth uses it as an array index.
  // Year 0000 is refused since ticks begin at year 1.
  if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  return (DaysFromCivil(*year, *month, *day) + kEpochDay) * kTicksPerDay;
}

// "HH:mm:ss" at `at`, as ticks after midnight.
std::optional<std::int64_t> ReadTime(std::string_view text, std::size_t at) {
  auto hour = Digits(text, at, 2);
  auto minute = Digits(text, at + 3, 2);
  auto second = Digits(text, at + 6, 2);
  // As in ReadDate, the digit reads come first and guarantee that both colon positions exist.
  if (!hour || !minute || !second || text[at + 2] != ':' || text[at + 5] != ':') return std::nullopt;
  // A leap second written as 60 is refused.
  if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return *hour * kTicksPerHour + *minute * kTicksPerMinute + *second * kTicksPerSecond;
}

// Indexed by DayOfWeek, so Sunday has to stay first.
constexpr std::array<std::string_view, 7> kGermanDays = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                                         "Donnerstag", "Freitag", "Samstag"};
constexpr std::array<std::string_view, 7> kGermanDaysShort = {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
constexpr std::array<std::string_view, 12> kGermanMonths = {"Januar",    "Februar", "März",     "April",
                                                            "Mai",       "Juni",    "Juli",     "August",
                                                            "September", "Oktober", "November", "Dezember"};
// Indexed by month minus one. März, Mai, Juni and Juli are written without a full stop.
constexpr std::array<std::string_view, 12> kGermanMonthsShort = {"Jan.", "Feb.", "März",  "Apr.", "Mai",  "Juni",
                                                                 "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};

}  // namespace

// ---- DateTime ----------------------------------------------------------------------------------

DateTime DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind) {
  if (ticks < 0 || ticks > kMaxTicks)
    throw ArgumentOutOfRange("ticks", "Ticks must be between 0 and the last moment of year 9999.");
  return DateTime(ticks, kind, false);
}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind) {
  // DaysInMonth indexes a table by month, so the month range must be tested to its left.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    throw ArgumentOutOfRange("day", "Year, month and day do not name a real date.");
  }
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    throw ArgumentOutOfRange("second", "Hour, minute and second do not name a time of day.");
  }
  std::int64_t ticks = (DaysFromCivil(year, month, day) + kEpochDay) * kTicksPerDay + hour * kTicksPerHour +
                       minute * kTicksPerMinute + second * kTicksPerSecond;
  return DateTime(ticks, kind, false);
}

DateTime DateTime::FromUnixSeconds(std::int64_t seconds) {
  // Testing the seconds first also keeps the multiplication below from overflowing.
  if (seconds < kUnixMinSeconds || seconds > kUnixMaxSeconds) {
    throw ArgumentOutOfRange("seconds", "Unix seconds outside years 1 to 9999.");
  }
  return DateTime(kUnixEpochTicks + seconds * kTicksPerSecond, DateTimeKind::Utc, false);
}

DateTime DateTime::FromSystemTime(std::chrono::system_clock::time_point time) {
  using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, kTicksPerSecond>>;
  // Floor rather than truncation, so moments before 1970 round the same way as later ones: 150 ns
  // before the epoch becomes -2 ticks, not -1.
  auto since = std::chrono::floor<Ticks>(time.time_since_epoch()).count();
  if (since < -kUnixEpochTicks || since > kMaxTicks - kUnixEpochTicks) {
    throw ArgumentOutOfRange("time", "System time outside years 1 to 9999.");
  }
  return DateTime(kUnixEpochTicks + since, DateTimeKind::Utc, false);
}

// A local value is relabelled as unspecified first, because FormatRoundTrip without a zone throws
// for local values.
void PrintTo(const DateTime& value, std::ostream* out) {
  *out << FormatRoundTrip(value.Kind() == DateTimeKind::Local ? value.WithKind(DateTimeKind::Unspecified) : value);
  if (value.Kind() == DateTimeKind::Local) *out << " (local)";
}

int DateTime::Year() const noexcept { return static_cast<int>(CivilOf(ticks_).year); }
int DateTime::Month() const noexcept { return CivilOf(ticks_).month; }
int DateTime::Day() const noexcept { return CivilOf(ticks_).day; }
// Each clock field takes the remainder of the next larger unit and divides it by its own, so no
// calendar work is needed.
int DateTime::Hour() const noexcept { return static_cast<int>(ticks_ % kTicksPerDay / kTicksPerHour); }
int DateTime::Minute() const noexcept { return static_cast<int>(ticks_ % kTicksPerHour / kTicksPerMinute); }
int DateTime::Second() const noexcept { return static_cast<int>(ticks_ % kTicksPerMinute / kTicksPerSecond); }
int DateTime::FractionTicks() const noexcept { return static_cast<int>(ticks_ % kTicksPerSecond); }
// 0001-01-01 was a Monday.
DayOfWeek DateTime::WeekDay() const noexcept { return static_cast<DayOfWeek>((DayNumber() + 1) % 7); }
DateTime DateTime::Date() const noexcept { return DateTime(ticks_ - ticks_ % kTicksPerDay, kind_, false); }
// The fold mark is dropped here and in Date, so a repeated local time that passes through either
// is afterwards read by the standard-time rule.
DateTime DateTime::WithKind(DateTimeKind kind) const noexcept { return DateTime(ticks_, kind, false); }

DateTime DateTime::AddTicks(std::int64_t ticks) const {
  // Both limits are rearranged so that the sum is formed only once it is known to fit. The fold
  // mark is carried along and matters only if the new reading is itself ambiguous.
  if (ticks > kMaxTicks - ticks_ || ticks < -ticks_) {
    throw ArgumentOutOfRange("value", "The added time leaves the representable range.");
  }
  return DateTime(ticks_ + ticks, kind_, firstOfFold_);
}

DateTime DateTime::AddSeconds(std::int64_t seconds) const {
  // This coarse limit only keeps the multiplication from overflowing; AddTicks then makes the
  // exact check against the current value. AddDays works the same way.
  if (seconds > kMaxTicks / kTicksPerSecond || seconds < -kMaxTicks / kTicksPerSecond) {
    throw ArgumentOutOfRange("value", "The added time leaves the representable range.");
  }
  return AddTicks(seconds * kTicksPerSecond);
}

DateTime DateTime::AddDays(std::int64_t days) const {
  if (days > kMaxTicks / kTicksPerDay || days < -kMaxTicks / kTicksPerDay) {
    throw ArgumentOutOfRange("value", "The added time leaves the representable range.");
  }
  return AddTicks(days * kTicksPerDay);
}

// Picks the offset for a clock reading, which can match one moment, none or two. For example, when
// clocks go back from +2 h to +1 h, 02:30 occurs twice: a marked value gets 7200, an unmarked one
// 3600.
std::int32_t DateTime::LocalOffset(const TimeZone& zone) const {
  auto mapping = zone.MapLocal(EpochSeconds(ticks_));
  switch (mapping.kind) {
    case TimeZone::LocalKind::Unique:
    case TimeZone::LocalKind::Gap:
      return mapping.earlierOffset;
    case TimeZone::LocalKind::Ambiguous:
      if (firstOfFold_) return mapping.earlierOffset;
      // Standard time, as the zone's own rule says; with no daylight side, the second occurrence.
      if (mapping.earlierDaylight != mapping.laterDaylight) {
        // Takes the side that is not flagged as daylight time, whichever of the two comes first.
        return mapping.earlierDaylight ? mapping.laterOffset : mapping.earlierOffset;
      }
      return mapping.laterOffset;
  }
  return mapping.earlierOffset;
}

std::int32_t DateTime::OffsetIn(const TimeZone& zone) const {
  return kind_ == DateTimeKind::Utc ? 0 : LocalOffset(zone);
}

DateTime DateTime::ToUniversalTime(const TimeZone& zone) const {
  if (kind_ == DateTimeKind::Utc) return *this;
  // Offsets count seconds east, so they are subtracted: 02:00 at +3600 is 01:00 UTC. Clamping
  // means that a value within an offset of either end of the range may not convert back to itself.
  return DateTime(std::clamp<std::int64_t>(ticks_ - std::int64_t{LocalOffset(zone)} * kTicksPerSecond, 0, kMaxTicks),
                  DateTimeKind::Utc, false);
}

DateTime DateTime::ToLocalTime(const TimeZone& zone) const {
  if (kind_ == DateTimeKind::Local) return *this;
  // The ticks are read as UTC here, also for an unspecified value, whereas ToUniversalTime reads
  // an unspecified value as local.
  std::int32_t offset = zone.OffsetAt(EpochSeconds(ticks_));
  std::int64_t local = std::clamp<std::int64_t>(ticks_ + std::int64_t{offset} * kTicksPerSecond, 0, kMaxTicks);
  // The new reading is mapped back to see whether it occurs twice. With clocks going from +2 h to
  // +1 h, 00:30 UTC and 01:30 UTC both read 02:30; only the former used the earlier offset and is
  // marked, so ToUniversalTime can tell them apart.
  auto mapping = zone.MapLocal(EpochSeconds(local));
  bool first = mapping.kind == TimeZone::LocalKind::Ambiguous && offset == mapping.earlierOffset;
  return DateTime(local, DateTimeKind::Local, first);
}

std::int64_t DateTime::ToUnixSeconds(const TimeZone& zone) const { return EpochSeconds(ToUniversalTime(zone).ticks_); }

std::int64_t TicksBetween(const DateTime& from, const DateTime& to) noexcept { return to.Ticks() - from.Ticks(); }

std::int64_t WholeDaysBetween(const DateTime& from, const DateTime& to) noexcept {
  // Counts midnights crossed, not elapsed time: 23:59 to 00:01 on the next day is 1. The result is
  // negative when `to` is on an earlier day.
  return to.DayNumber() - from.DayNumber();
}

// ---- day and week keys -------------------------------------------------------------------------

std::string DayKey(const DateTime& value) {
  std::string out;
  AppendDate(out, value.Ticks());
  return out;
}

std::string UtcDayKey(const DateTime& value, const TimeZone& zone) {
  return DayKey(value.Kind() == DateTimeKind::Local ? value.ToUniversalTime(zone) : value);
}

std::string LocalDayKey(const DateTime& value, const TimeZone& zone) {
  return DayKey(value.Kind() == DateTimeKind::Utc ? value.ToLocalTime(zone) : value);
}

std::optional<DateTime> TryParseDayKey(std::string_view text) {
  // ReadDate accepts any text that begins with a date, so the exact length is enforced here.
  if (text.size() != 10) return std::nullopt;
  auto ticks = ReadDate(text);
  if (!ticks) return std::nullopt;
  return DateTime::FromTicks(*ticks);
}

std::optional<std::int64_t> DaysBetweenKeys(std::string_view from, std::string_view to) {
  auto a = TryParseDayKey(from);
  auto b = TryParseDayKey(to);
  if (!a || !b) return std::nullopt;
  return WholeDaysBetween(*a, *b);
}

DateTime WeekStart(const DateTime& value, const TimeZone& zone) {
  auto utc = (value.Kind() == DateTimeKind::Local ? value.ToUniversalTime(zone) : value).Date();
  // Days since Monday: Monday (1) gives 0, Wednesday (3) gives 2 and Sunday (0) gives 6. Day 0 of
  // the calendar is a Monday, so stepping back cannot leave the range.
  int back = (static_cast<int>(utc.WeekDay()) + 6) % 7;
  return utc.AddDays(-back).WithKind(DateTimeKind::Utc);
}

std::string WeekKey(const DateTime& value, const TimeZone& zone) { return DayKey(WeekStart(value, zone)); }

// ---- ISO-8601 round trip -----------------------------------------------------------------------

namespace {

std::string RoundTripBody(const DateTime& value) {
  std::string out;
  // 27 characters for date, time and fraction, plus 6 for the longest suffix, "+hh:mm".
  out.reserve(33);
  AppendDate(out, value.Ticks());
  out.push_back('T');
  AppendDigits(out, value.Hour(), 2);
  out.push_back(':');
  AppendDigits(out, value.Minute(), 2);
  out.push_back(':');
  AppendDigits(out, value.Second(), 2);
  out.push_back('.');
  AppendDigits(out, value.FractionTicks(), 7);
  return out;
}

}  // namespace

std::string FormatRoundTrip(const DateTime& value, const TimeZone& zone) {
  if (value.Kind() != DateTimeKind::Local) return FormatRoundTrip(value);
  std::string out = RoundTripBody(value);
  std::int32_t offset = value.OffsetIn(zone);
  out.push_back(offset < 0 ? '-' : '+');
  // The sign is already written, so the magnitude is split on its own: -12600 seconds gives 210
  // minutes and "-03:30". Seconds within the offset are not written.
  std::int32_t minutes = (offset < 0 ? -offset : offset) / 60;
  AppendDigits(out, minutes / 60, 2);
  out.push_back(':');
  AppendDigits(out, minutes % 60, 2);
  return out;
}

std::string FormatRoundTrip(const DateTime& value) {
  if (value.Kind() == DateTimeKind::Local) throw InvalidOperation("A local time needs its time zone to be written.");
  std::string out = RoundTripBody(value);
  if (value.Kind() == DateTimeKind::Utc) out.push_back('Z');
  return out;
}

std::optional<DateTime> TryParseRoundTrip(std::string_view text, const TimeZone& zone) {
  // 19 characters are the shortest valid form, up to the seconds, which also makes index 10
  // readable.
  if (text.size() < 19 || text[10] != 'T') return std::nullopt;
  auto date = ReadDate(text);
  auto time = ReadTime(text, 11);
  if (!date || !time) return std::nullopt;
  std::int64_t ticks = *date + *time;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t digits = 0;
    std::int64_t fraction = 0;
    for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits) {
      // An eighth digit would be finer than one tick, so the text is refused rather than rounded.
      if (digits == 7) return std::nullopt;
      fraction = fraction * 10 + (text[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    // Scales a short fraction up to ticks: ".5" becomes 5000000 and ".123" becomes 1230000.
    for (; digits < 7; ++digits) fraction *= 10;
    ticks += fraction;
  }
  auto rest = text.substr(at);
  if (rest.empty()) return DateTime::FromTicks(ticks);
  if (rest == "Z") return DateTime::FromTicks(ticks, DateTimeKind::Utc);
  if (rest.size() != 6 || (rest[0] != '+' && rest[0] != '-') || rest[3] != ':') return std::nullopt;
  auto hours = Digits(rest, 1, 2);
  auto minutes = Digits(rest, 4, 2);
  // The total is limited, not just the hours, so 14:00 passes and 14:01 does not.
  if (!hours || !minutes || *minutes > 59 || *hours * 60 + *minutes > 14 * 60) return std::nullopt;
  std::int64_t offset = (*hours * 60 + *minutes) * kTicksPerMinute * (rest[0] == '-' ? -1 : 1);
  // The written offset fixes the moment: 12:00+02:00 is 10:00 UTC. The range is tested here
  // because FromTicks would throw instead of giving nullopt.
  std::int64_t utc = ticks - offset;
  if (utc < 0 || utc > kMaxTicks) return std::nullopt;
  // The result shows the clock of `zone`, which may differ from the offset in the text. Going
  // through ToLocalTime also sets the fold mark again for a repeated hour.
  return DateTime::FromTicks(utc, DateTimeKind::Utc).ToLocalTime(zone);
}

DateTime ParseRoundTrip(std::string_view text, const TimeZone& zone) {
  auto value = TryParseRoundTrip(text, zone);
  if (!value) throw InvalidData("Not a round-trip date and time: " + std::string(text));
  return *value;
}

// ---- German date patterns ----------------------------------------------------------------------

std::string FormatGerman(const DateTime& value, std::string_view pattern) {
  auto date = CivilOf(value.Ticks());
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    // For hours, minutes and seconds, runs longer than two letters still give two digits.
    int width = run >= 2 ? 2 : 1;
    switch (c) {
      case 'd':
        if (run <= 2) {
          AppendDigits(out, date.day, width);
        } else {
          auto weekday = static_cast<std::size_t>(value.WeekDay());
          out += run == 3 ? kGermanDaysShort[weekday] : kGermanDays[weekday];
        }
        break;
      case 'M':
        if (run <= 2) {
          AppendDigits(out, date.month, width);
        } else {
          auto month = static_cast<std::size_t>(date.month - 1);
          out += run == 3 ? kGermanMonthsShort[month] : kGermanMonths[month];
        }
        break;
      case 'y':
        if (run <= 2) {
          // In 2005, "y" gives "5" and "yy" gives "05".
          AppendDigits(out, date.year % 100, width);
        } else {
          AppendDigits(out, date.year, static_cast<int>(run));
        }
        break;
      case 'H':
        AppendDigits(out, value.Hour(), width);
        break;
      case 'h':
        // Maps 0 and 12 to 12, and 13 to 1.
        AppendDigits(out, (value.Hour() + 11) % 12 + 1, width);
        break;
      case 'm':
        AppendDigits(out, value.Minute(), width);
        break;
      case 's':
        AppendDigits(out, value.Second(), width);
        break;
      case 'f':
      case 'F':
      case 't':
      case 'z':
      case 'K':
      case 'g':
        throw ArgumentError("Unsupported date pattern letter: " + std::string(1, c));
      case ':':
      case '/':
      case '%':
      case '\\':
      case '\'':
      case '"':
        // These characters count singly, so the run measured above is reset; "::" gives two
        // colons. '%' matches no branch below and is skipped without output, which makes "%d" the
        // same as "d".
        run = 1;
        if (c == ':') {
          out.push_back(':');
        } else if (c == '/') {
          out.push_back('.');
        } else if (c == '\\') {
          if (i + 1 >= pattern.size()) throw ArgumentError("Date pattern ends with an escape.");
          // Copies one byte. The remaining bytes of a multi-byte character match no pattern letter
          // and follow through the default case.
          out.push_back(pattern[i + 1]);
          run = 2;
        } else if (c == '\'' || c == '"') {
          // Only the same quote character closes the text, so the other kind may appear inside it.
          // A backslash in between is copied as it is.
          auto close = pattern.find(c, i + 1);
          if (close == std::string_view::npos) throw ArgumentError("Unclosed quote in date pattern.");
          out.append(pattern.substr(i + 1, close - i - 1));
          // Steps over both quotes as well: 'Uhr' advances by 5.
          run = close - i + 1;
        }
        break;
      default:
        out.append(pattern.substr(i, run));
        break;
    }
    i += run;
  }
  return out;
}

}  // namespace tiko

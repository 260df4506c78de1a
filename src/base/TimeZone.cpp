/*
 * Turns zone names, TZif bytes and POSIX rule texts into immutable TimeZone objects and answers
 * offset questions from them. Find loads a file through ReadSmallFile and hands it to FromTzif,
 * where ByteReader walks header, tables and footer in file order and RuleParser handles the
 * footer. SystemDefault tries TZ first, then the system's own files, and ends at UTC. Offset
 * lookups meet in TypeAt, which picks between the transition table and the rule, and MapLocal
 * probes it to get from local time back to UTC. The shared zone cache lives inside Find under a
 * mutex.
 */
#include "base/TimeZone.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/Time.h"

namespace tiko {
namespace {

constexpr std::string_view kZoneFolder = "/usr/share/zoneinfo/";
constexpr std::size_t kMaxZoneFileBytes = 1 << 20;
constexpr std::int64_t kSecondsPerDay = 86400;
// Real zones stay well inside a day of UTC; anything beyond is a corrupt file.
constexpr std::int32_t kMaxOffset = 26 * 3600;

// ---- TZif reader -------------------------------------------------------------------------------

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Position() const { return position_; }
  std::string_view Take(std::size_t count) {
    // Since position_ never passes the end, this subtraction cannot wrap, whereas position_ +
    // count could overflow for a huge count.
    if (count > bytes_.size() - position_) throw InvalidData("Time zone file is truncated");
    auto part = bytes_.substr(position_, count);
    position_ += count;
    return part;
  }
  std::uint32_t U32() {
    auto b = Take(4);
    std::uint32_t value = 0;
    // Bytes are big-endian. They are read as unsigned char because a negative plain char would be
    // sign-extended and set all the higher bits of value.
    for (unsigned char c : b) value = (value << 8) | c;
    return value;
  }
  // The cast restores the sign before widening: 0xFFFFF1F0 becomes -3600 rather than a large
  // positive number.
  std::int64_t I32() { return static_cast<std::int32_t>(U32()); }
  std::int64_t I64() {
    // The high half needs its own statement, because the operands of | may be evaluated in either
    // order and both calls move the cursor.
    std::uint64_t high = U32();
    std::uint64_t value = (high << 32) | U32();
    return static_cast<std::int64_t>(value);
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::string_view Rest() const { return bytes_.substr(position_); }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

struct TzifCounts {
  std::uint32_t isUt, isStd, leap, time, type, chars;
};

// Leaves the reader just behind the header, at the first transition time. The limits are checked
// here so that ReadBlock can size its vectors from the counts.
TzifCounts ReadHeader(ByteReader& in, char& version) {
  if (in.Take(4) != "TZif") throw InvalidData("Not a time zone file");
  version = static_cast<char>(in.U8());
  in.Take(15);
  TzifCounts c{};
  c.isUt = in.U32();
  c.isStd = in.U32();
  c.leap = in.U32();
  c.time = in.U32();
  c.type = in.U32();
  c.chars = in.U32();
  if (c.type == 0 || c.type > 256 || c.time > 100000 || c.chars > 65536)
    throw InvalidData("Time zone file has bad counts");
  // ReadBlock has no step for leap second records, so a file holding some would throw off every
  // read after them.
  if (c.leap != 0) throw InvalidData("Time zone files with leap seconds are not supported");
  // Both indicator arrays are optional, but when present they hold one entry per type.
  if ((c.isUt != 0 && c.isUt != c.type) || (c.isStd != 0 && c.isStd != c.type))
    throw InvalidData("Time zone file has bad counts");
  return c;
}

struct TzifBlock {
  std::vector<TimeZone::Type> types;
  std::vector<TimeZone::Transition> transitions;
};

// Reads the tables in their stored order: all times, then all type indexes, then the types. The
// caller picks 8-byte or 4-byte times through wide, and the reader ends exactly behind the block.
TzifBlock ReadBlock(ByteReader& in, const TzifCounts& c, bool wide) {
  TzifBlock block;
  std::vector<std::int64_t> times(c.time);
  for (auto& t : times) t = wide ? in.I64() : in.I32();
  for (std::uint32_t i = 0; i < c.time; ++i) {
    std::size_t index = in.U8();
    // TypeAt later indexes types_ with this value unchecked, so it must be proved in range here.
    if (index >= c.type) throw InvalidData("Time zone file has a bad type index");
    // TypeAt runs a binary search over these times, which needs them ascending; equal times are
    // refused as well.
    if (i > 0 && times[i] <= times[i - 1]) throw InvalidData("Time zone transitions are out of order");
    block.transitions.push_back({times[i], index});
  }
  for (std::uint32_t i = 0; i < c.type; ++i) {
    auto offset = in.I32();
    bool daylight = in.U8() != 0;
    in.U8();  // abbreviation index: the names are not used
    if (offset < -kMaxOffset || offset > kMaxOffset) throw InvalidData("Time zone offset out of range");
    block.types.push_back({static_cast<std::int32_t>(offset), daylight});
  }
  // Names and indicator bytes are not kept, but they must be consumed so that the next header or
  // the footer starts at the cursor.
  in.Take(c.chars);
  in.Take(std::size_t{c.isStd} + c.isUt);
  return block;
}

// ---- POSIX rule --------------------------------------------------------------------------------

class RuleParser {
 public:
  explicit RuleParser(std::string_view text) : text_(text) {}

  // Reads left to right without backing up, so the first mismatch ends the parse. A text may stop
  // after the standard offset, after the daylight name or offset, or after both dates.
  std::optional<TimeZone::Rule> Parse() {
    TimeZone::Rule rule;
    std::int32_t west = 0;
    if (!Name() || !Offset(24, west)) return std::nullopt;
    // POSIX counts offsets positive to the west, while Rule stores seconds east. "CET-1" gives
    // west = -3600 and so a standardOffset of 3600.
    rule.standardOffset = -west;
    if (AtEnd()) return rule;
    if (!Name()) return std::nullopt;
    rule.hasDaylight = true;
    // Without an offset of its own, daylight time runs one hour ahead of standard time.
    rule.daylightOffset = rule.standardOffset + 3600;
    if (!AtEnd() && Peek() != ',') {
      if (!Offset(24, west)) return std::nullopt;
      rule.daylightOffset = -west;
    }
    if (AtEnd()) {
      // A daylight name without dates: the C library's default, the US rule.
      rule.start = {TimeZone::Rule::Date::Form::MonthWeekDay, 0, 3, 2, 7200};
      rule.end = {TimeZone::Rule::Date::Form::MonthWeekDay, 0, 11, 1, 7200};
      return rule;
    }
    // Each call moves the cursor, so the order of this chain is the grammar itself. The last test
    // refuses trailing text.
    if (!Eat(',') || !Date(rule.start) || !Eat(',') || !Date(rule.end) || !AtEnd()) return std::nullopt;
    return rule;
  }

 private:
  bool AtEnd() const { return position_ == text_.size(); }
  // The '\0' at the end matches no letter, digit or separator, so the scanning loops stop there
  // without bounds checks of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }
  bool Eat(char c) {
    if (Peek() != c) return false;
    ++position_;
    return true;
  }
  static bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  bool Name() {
    std::size_t start = position_;
    if (Eat('<')) {
      while (!AtEnd() && Peek() != '>') {
        char c = Peek();
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-') return false;
        ++position_;
      }
      // The count includes the '<', so 4 means at least three characters inside the brackets:
      // "<+03>" just passes.
      return position_ - start >= 4 && Eat('>');
    }
    while (IsAlpha(Peek())) ++position_;
    return position_ - start >= 3;
  }

  bool Number(int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    while (IsDigit(Peek()) && digits < maxDigits) {
      value = value * 10 + (Peek() - '0');
      ++position_;
      ++digits;
    }
    // A digit left over means the number was too long, and it is refused rather than split: "M123"
    // fails at the month.
    return digits > 0 && !IsDigit(Peek());
  }

  // [+-]hh[:mm[:ss]] with hours up to maxHours, as seconds.
  bool Offset(int maxHours, std::int32_t& seconds) {
    int sign = 1;
    if (Eat('-')) {
      sign = -1;
    } else {
      Eat('+');
    }
    int hours = 0, minutes = 0, secs = 0;
    // Three digits are allowed because the time of a rule date may reach 167 hours; maxHours then
    // sets the real limit.
    if (!Number(3, hours) || hours > maxHours) return false;
    if (Eat(':')) {
      if (!Number(2, minutes) || minutes > 59) return false;
      if (Eat(':') && (!Number(2, secs) || secs > 59)) return false;
    }
    seconds = sign * (hours * 3600 + minutes * 60 + secs);
    return true;
  }

  bool Date(TimeZone::Rule::Date& date) {
    using Form = TimeZone::Rule::Date::Form;
    if (Eat('M')) {
      date.form = Form::MonthWeekDay;
      if (!Number(2, date.month) || date.month < 1 || date.month > 12 || !Eat('.')) return false;
      if (!Number(1, date.week) || date.week < 1 || date.week > 5 || !Eat('.')) return false;
      if (!Number(1, date.day) || date.day > 6) return false;
    } else if (Eat('J')) {
      date.form = Form::Julian1;
      if (!Number(3, date.day) || date.day < 1 || date.day > 365) return false;
    } else {
      date.form = Form::Julian0;
      if (!Number(3, date.day) || date.day > 365) return false;
    }
    // Two in the morning applies when no "/time" follows. With a slash, Offset must succeed and
    // replaces the value.
    date.time = 7200;
    return !Eat('/') || Offset(167, date.time);
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// Days since 1970-01-01 of a rule date in a year.
std::int64_t RuleDay(const TimeZone::Rule::Date& date, int year) {
  using Form = TimeZone::Rule::Date::Form;
  std::int64_t january1 = DaysFromCivil(year, 1, 1);
  switch (date.form) {
    case Form::Julian1:
      // This form never counts February 29, so day 60 is March 1 in every year. In a leap year,
      // days from 60 on therefore move one further.
      return january1 + date.day - 1 + ((IsLeapYear(year) && date.day >= 60) ? 1 : 0);
    case Form::Julian0:
      return january1 + date.day;
    case Form::MonthWeekDay: {
      std::int64_t first = DaysFromCivil(year, date.month, 1);
      // Adding 11 keeps the sum positive for days before 1970, where % gives a negative remainder
      // down to -6.
      int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday (4)
      // Takes the first matching weekday, then adds whole weeks. For M10.5.0 in 2024, October 1 is
      // a Tuesday (2), so 5 + 28 days lead to November 3, and the loop below steps back to October
      // 27, the last Sunday.
      std::int64_t day = first + (date.day - firstWeekday + 7) % 7 + 7 * (date.week - 1);
      while (day >= first + DaysInMonth(year, date.month)) day -= 7;
      return day;
    }
  }
  return january1;
}

bool RuleIsDaylight(const TimeZone::Rule& rule, std::int64_t unixSeconds) {
  if (!rule.hasDaylight) return false;
  // The year is that of the local standard date. FloorDiv rounds down, so one second before 1970
  // falls on day -1 and not on day 0.
  int year = CivilYearFromDays(FloorDiv(unixSeconds + rule.standardOffset, kSecondsPerDay));
  // The start is given in standard time and the end in daylight time, hence the different offsets.
  // For "CET-1CEST,M3.5.0,M10.5.0/3" both changes come out at 01:00 UTC.
  std::int64_t start = RuleDay(rule.start, year) * kSecondsPerDay + rule.start.time - rule.standardOffset;
  std::int64_t end = RuleDay(rule.end, year) * kSecondsPerDay + rule.end.time - rule.daylightOffset;
  if (start < end) return unixSeconds >= start && unixSeconds < end;
  // When the start comes later in the year than the end, as in the southern hemisphere, daylight
  // time spans New Year and is whatever lies outside [end, start).
  return !(unixSeconds >= end && unixSeconds < start);
}

// ---- lookup ------------------------------------------------------------------------------------

// A name that stays inside the zone folder: relative, no empty, "." or ".." parts.
bool IsSafeZoneName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  std::size_t start = 0;
  // The <= lets a trailing slash produce one last empty part, so "Europe/" is refused. A leading
  // slash yields an empty first part in the same way, which rules out absolute paths.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    auto part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
                c == '+' || c == '.';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

// Returns nullopt when the path is no regular file or cannot be opened, so callers can try another
// source; an oversized file throws instead.
std::optional<std::string> ReadSmallFile(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte more than the limit is requested, so a file that is too large shows itself without a
  // separate size query.
  std::string bytes(kMaxZoneFileBytes + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  auto count = static_cast<std::size_t>(in.gcount());
  if (count > kMaxZoneFileBytes) throw InvalidData("Time zone file is too large: " + path);
  bytes.resize(count);
  return bytes;
}

// Prefers sources that reveal a zone name: the link target of /etc/localtime, then /etc/timezone.
// The plain bytes of /etc/localtime come last and yield a zone called "localtime".
std::shared_ptr<const TimeZone> SystemLocal() {
  std::array<char, 4096> target{};
  ssize_t length = ::readlink("/etc/localtime", target.data(), target.size() - 1);
  if (length > 0) {
    // readlink writes no terminating zero, so the view is built from the returned length.
    std::string_view link(target.data(), static_cast<std::size_t>(length));
    auto at = link.rfind("zoneinfo/");
    if (at != std::string_view::npos) {
      try {
        // The 9 is the length of "zoneinfo/"; a link to /usr/share/zoneinfo/Europe/Berlin leaves
        // "Europe/Berlin".
        return TimeZone::Find(link.substr(at + 9));
      } catch (const Error&) {
        // fall through to the file itself
      }
    }
  }
  try {
    if (auto name = ReadSmallFile("/etc/timezone")) {
      while (!name->empty() && (name->back() == '\n' || name->back() == ' ')) name->pop_back();
      if (IsSafeZoneName(*name)) return TimeZone::Find(*name);
    }
    if (auto bytes = ReadSmallFile("/etc/localtime")) return TimeZone::FromTzif("localtime", *bytes);
  } catch (const Error& error) {
    LogFailure("System time zone unreadable, using UTC", error);
  }
  return TimeZone::Utc();
}

}  // namespace

TimeZone::TimeZone(std::string name, std::vector<Type> types, std::vector<Transition> transitions,
                   std::optional<Rule> rule)
    : name_(std::move(name)), types_(std::move(types)), transitions_(std::move(transitions)), rule_(std::move(rule)) {
  // TypeAt may call types_.front(), so the list must never be empty.
  if (types_.empty()) types_.push_back({0, false});
}

std::optional<TimeZone::Rule> ParsePosixRule(std::string_view text) { return RuleParser(text).Parse(); }

std::shared_ptr<const TimeZone> TimeZone::Utc() {
  static const auto utc =
      std::make_shared<const TimeZone>("UTC", std::vector<Type>{{0, false}}, std::vector<Transition>{}, std::nullopt);
  return utc;
}

std::shared_ptr<const TimeZone> TimeZone::FromTzif(std::string name, std::string_view bytes) {
  ByteReader in(bytes);
  char version = 0;
  auto counts = ReadHeader(in, version);
  auto block = ReadBlock(in, counts, false);
  std::optional<Rule> rule;
  // From version 2 on, the data appears twice. The first block, with 32-bit times, is read just to
  // get past it, and the 64-bit block replaces it.
  if (version != '\0') {
    counts = ReadHeader(in, version);
    block = ReadBlock(in, counts, true);
    auto rest = in.Rest();
    if (rest.size() < 2 || rest.front() != '\n') throw InvalidData("Time zone file has no footer");
    auto end = rest.find('\n', 1);
    if (end == std::string_view::npos) throw InvalidData("Time zone file has no footer");
    // The footer is a rule between two newlines. It may be empty; the zone then has no rule and
    // keeps its last type for good.
    auto footer = rest.substr(1, end - 1);
    if (!footer.empty()) {
      rule = ParsePosixRule(footer);
      if (!rule) throw InvalidData("Time zone file has a bad rule");
    }
  }
  return std::make_shared<const TimeZone>(std::move(name), std::move(block.types), std::move(block.transitions),
                                          std::move(rule));
}

std::shared_ptr<const TimeZone> TimeZone::FromPosixRule(std::string_view text) {
  auto rule = ParsePosixRule(text);
  if (!rule) throw ArgumentError("Malformed time zone rule: " + std::string(text));
  // With no transitions, TypeAt lets the rule answer for every instant; the single type is not
  // consulted.
  return std::make_shared<const TimeZone>(std::string(text), std::vector<Type>{{rule->standardOffset, false}},
                                          std::vector<Transition>{}, rule);
}

std::shared_ptr<const TimeZone> TimeZone::Find(std::string_view name) {
  if (!IsSafeZoneName(name)) throw ArgumentError("Not a time zone name: " + std::string(name));
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const TimeZone>, std::less<>> cache;
  // The lock is held while the file is read, so threads asking for the same new zone load it once.
  // A failure throws before emplace and is not remembered, so a later call tries again.
  std::lock_guard lock(mutex);
  if (auto found = cache.find(name); found != cache.end()) return found->second;
  std::string path = std::string(kZoneFolder) + std::string(name);
  auto bytes = ReadSmallFile(path);
  if (!bytes) throw ArgumentError("Unknown time zone: " + std::string(name));
  auto zone = FromTzif(std::string(name), *bytes);
  cache.emplace(std::string(name), zone);
  return zone;
}

std::shared_ptr<const TimeZone> TimeZone::SystemDefault() {
  const char* variable = std::getenv("TZ");
  std::string_view tz = variable ? variable : "";
  if (tz.empty()) return SystemLocal();
  if (tz.front() == ':') tz.remove_prefix(1);
  if (tz.starts_with(kZoneFolder)) tz.remove_prefix(kZoneFolder.size());
  // Names go first because a text such as "EST5EDT" can be both a database file and a rule. One
  // with commas fails the name check and goes straight to the rule parser.
  if (IsSafeZoneName(tz)) {
    try {
      return Find(tz);
    } catch (const Error&) {
      // not a database zone: perhaps a rule
    }
  }
  if (auto rule = ParsePosixRule(tz)) return FromPosixRule(tz);
  LogWarning("Unknown time zone in TZ, using UTC: " + std::string(tz));
  return Utc();
}

TimeZone::Type TimeZone::TypeAt(std::int64_t unixSeconds) const {
  // The rule takes over at the last transition itself, not after it; earlier instants come from
  // the table.
  bool afterTable = transitions_.empty() || unixSeconds >= transitions_.back().at;
  if (rule_ && afterTable) {
    bool daylight = RuleIsDaylight(*rule_, unixSeconds);
    return {daylight ? rule_->daylightOffset : rule_->standardOffset, daylight};
  }
  if (transitions_.empty() || unixSeconds < transitions_.front().at) return types_.front();
  // Finds the first transition after the instant, so the one before it is in force. The check
  // above guarantees that there is one, and next may be end() when the zone has no rule.
  auto next = std::upper_bound(transitions_.begin(), transitions_.end(), unixSeconds,
                               [](std::int64_t t, const Transition& tr) { return t < tr.at; });
  return types_[std::prev(next)->type];
}

std::int32_t TimeZone::OffsetAt(std::int64_t unixSeconds) const { return TypeAt(unixSeconds).offset; }

bool TimeZone::IsDaylightAt(std::int64_t unixSeconds) const { return TypeAt(unixSeconds).daylight; }

TimeZone::LocalMapping TimeZone::MapLocal(std::int64_t localSeconds) const {
  // Offsets stay within a day, so the instants a day either side lie before and after every
  // candidate; zones never change their offset twice within two days.
  std::int32_t before = OffsetAt(localSeconds - kSecondsPerDay);
  std::int32_t after = OffsetAt(localSeconds + kSecondsPerDay);
  // An offset is right for this local time if the instant it leads to really uses that offset.
  auto valid = [&](std::int32_t offset) { return OffsetAt(localSeconds - offset) == offset; };
  LocalMapping mapping;
  bool beforeValid = valid(before);
  // Equal offsets are one candidate, and counting it twice would report an ordinary time as
  // ambiguous. In Berlin on 27 October 2024, 02:30 passes with both 7200 and 3600; on 31 March
  // 2024, 02:30 passes with neither and is a gap.
  bool afterValid = before != after && valid(after);
  if (beforeValid && afterValid) {
    mapping.kind = LocalKind::Ambiguous;
    // The larger offset names the earlier instant.
    mapping.earlierOffset = std::max(before, after);
    mapping.laterOffset = std::min(before, after);
    mapping.earlierDaylight = IsDaylightAt(localSeconds - mapping.earlierOffset);
    mapping.laterDaylight = IsDaylightAt(localSeconds - mapping.laterOffset);
  } else if (!beforeValid && !afterValid && before != after) {
    mapping.kind = LocalKind::Gap;
    mapping.earlierOffset = before;
    mapping.laterOffset = after;
  } else {
    std::int32_t offset = beforeValid ? before : after;
    if (!beforeValid && !afterValid) offset = OffsetAt(localSeconds - before);
    mapping.earlierOffset = mapping.laterOffset = offset;
  }
  return mapping;
}

}  // namespace tiko

/*
 * Fixes the calendar, time zone and text behaviour of DateTime, a count of 100-nanosecond ticks
 * from the start of year 1 together with a kind: UTC, local or unspecified. The kind steers
 * conversions and text but not comparison. Zones are passed in wherever a conversion needs one, so
 * the tables can name exact Berlin readings, most of them at midnight or at a daylight change. The
 * conversions underlie the rest: day and week keys first bring a moment into the right zone, and
 * the text form writes and reads the zone's offset.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "base/Errors.h"
#include "base/Time.h"
#include "base/TimeZone.h"

namespace tiko {
namespace {

// The lookup runs once, and the static keeps the zone alive for the references handed out.
const TimeZone& Berlin() {
  static auto zone = TimeZone::Find("Europe/Berlin");
  return *zone;
}
const TimeZone& Utc() { return *TimeZone::Utc(); }

// Time parts default to midnight, so tables can give dates alone.
DateTime UtcAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromParts(y, mo, d, h, mi, s, DateTimeKind::Utc);
}
// A clock reading that names no zone; which moment it means is decided by the zone given to a
// later conversion.
DateTime LocalAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromParts(y, mo, d, h, mi, s, DateTimeKind::Local);
}

TEST(DateTimeValue, TicksCountFromYearOne) {
  EXPECT_EQ(DateTime().Ticks(), 0);
  EXPECT_EQ(UtcAt(1970, 1, 1).Ticks(), kUnixEpochTicks);
  // A second has 10'000'000 ticks, so 9'999'999 more after 23:59:59 is the last tick of year 9999.
  EXPECT_EQ(DateTime::FromParts(9999, 12, 31, 23, 59, 59).AddTicks(9'999'999).Ticks(), kMaxTicks);
  // 1 March 2026 is 739675 days after the start, or 63907920000 seconds; 18:04:05 adds 65045, and
  // ten million ticks per second give this count.
  EXPECT_EQ(UtcAt(2026, 3, 1, 18, 4, 5).Ticks(), 639079850450000000);
  EXPECT_THROW(DateTime::FromTicks(-1), ArgumentOutOfRange);
  EXPECT_THROW(DateTime::FromTicks(kMaxTicks + 1), ArgumentOutOfRange);
  EXPECT_THROW(DateTime::FromTicks(kMaxTicks).AddTicks(1), ArgumentOutOfRange);
  EXPECT_THROW(DateTime().AddSeconds(-1), ArgumentOutOfRange);
  // 2^62 days times the ticks of a day overflows int64, so the range has to be checked without
  // relying on that product.
  EXPECT_THROW(DateTime().AddDays(std::int64_t{1} << 62), ArgumentOutOfRange);
}

// Year 1 begins on a Monday. 1 January 1970 comes 719162 days later, which is 3 days past whole
// weeks, and so is a Thursday.
TEST(DateTimeValue, PartsAndWeekdays) {
  struct Case {
    int y, m, d;
    DayOfWeek weekday;
  };
  for (auto c :
       {Case{1, 1, 1, DayOfWeek::Monday}, Case{1970, 1, 1, DayOfWeek::Thursday}, Case{2024, 2, 29, DayOfWeek::Thursday},
        Case{2026, 1, 5, DayOfWeek::Monday}, Case{2026, 11, 9, DayOfWeek::Monday},
        Case{2026, 12, 27, DayOfWeek::Sunday}, Case{9999, 12, 31, DayOfWeek::Friday}}) {
    auto value = DateTime::FromParts(c.y, c.m, c.d, 13, 14, 15);
    EXPECT_EQ(value.Year(), c.y);
    EXPECT_EQ(value.Month(), c.m);
    EXPECT_EQ(value.Day(), c.d);
    EXPECT_EQ(value.Hour(), 13);
    EXPECT_EQ(value.Minute(), 14);
    EXPECT_EQ(value.Second(), 15);
    EXPECT_EQ(value.WeekDay(), c.weekday) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(value.Date().Hour(), 0);
  }
  // The first element names the tuple type and the bare braces after it take the same one. The
  // rows cover days missing from their month, years outside 1 to 9999 and months outside 1 to 12.
  for (auto [y, m, d] :
       {std::tuple{2025, 2, 29}, {2026, 4, 31}, {0, 1, 1}, {10000, 1, 1}, {2026, 13, 1}, {2026, 0, 1}}) {
    EXPECT_THROW(DateTime::FromParts(y, m, d), ArgumentOutOfRange) << y << "-" << m << "-" << d;
  }
  // Hours run from 0 to 23, so 24:00 is not taken as the end of the day.
  EXPECT_THROW(DateTime::FromParts(2026, 1, 1, 24, 0, 0), ArgumentOutOfRange);
}

TEST(DateTimeValue, ComparisonIgnoresKindAndArithmeticKeepsIt) {
  auto utc = UtcAt(2026, 5, 1, 12);
  // WithKind only relabels: the ticks stay as they are and no zone conversion takes place, which
  // is why the two values compare equal.
  auto local = utc.WithKind(DateTimeKind::Local);
  EXPECT_EQ(utc, local);
  EXPECT_LT(utc, utc.AddTicks(1));
  EXPECT_EQ(utc.AddDays(1).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(local.AddSeconds(-3600).Kind(), DateTimeKind::Local);
  EXPECT_EQ(TicksBetween(utc, utc.AddSeconds(90)), 90 * kTicksPerSecond);
  // Dates are counted, not spans of 24 hours: these two moments are two minutes apart, yet one day
  // lies between them. The next check goes back by one hour and gives -1.
  EXPECT_EQ(WholeDaysBetween(UtcAt(2026, 5, 1, 23, 59), UtcAt(2026, 5, 2, 0, 1)), 1);
  EXPECT_EQ(WholeDaysBetween(UtcAt(2026, 5, 2), UtcAt(2026, 5, 1, 23)), -1);
}

// The text must be exactly four, two and two ASCII digits joined by hyphens, so a sign, a space at
// either end and a full-width digit are refused. Dates are checked against the calendar: 29
// February passes in 2024 and fails in 2025.
TEST(DayKeys, StrictParse) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (auto c :
       {Case{"2026-12-26", true}, Case{"0001-01-01", true}, Case{"9999-12-31", true}, Case{"2024-02-29", true},
        Case{"2025-02-29", false}, Case{"2026-04-31", false}, Case{"0000-01-01", false}, Case{"2026-13-01", false},
        Case{"2026-00-10", false}, Case{"2026-1-05", false}, Case{"2026-01-5", false}, Case{"2026/01/05", false},
        Case{" 2026-01-05", false}, Case{"2026-01-05 ", false}, Case{"2026-01-05T00:00", false},
        Case{"+026-01-05", false}, Case{"２026-01-05", false}, Case{"", false}, Case{"20260105", false}}) {
    auto parsed = TryParseDayKey(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << c.text;
    if (parsed) {
      // What parses must format back to the same text, so a day has one key and keys can be
      // compared as strings.
      EXPECT_EQ(DayKey(*parsed), c.text);
      // A key names a day and not a moment, so the result has no kind and stands at midnight.
      EXPECT_EQ(parsed->Kind(), DateTimeKind::Unspecified);
      EXPECT_EQ(parsed->Ticks() % kTicksPerDay, 0);
    }
  }
}

// The count follows the calendar: 28 February to 1 March 2024 is 2 days because of the leap day.
// An unreadable key on either side gives no value, which keeps it apart from a difference of 0.
TEST(DayKeys, DaysBetweenKeys) {
  struct Case {
    const char *from, *to;
    std::optional<std::int64_t> days;
  };
  for (auto c :
       {Case{"2026-12-26", "2026-12-26", 0}, Case{"2026-12-26", "2026-12-28", 2}, Case{"2026-12-31", "2027-01-01", 1},
        Case{"2024-02-28", "2024-03-01", 2}, Case{"2026-03-01", "2026-02-28", -1},
        Case{"2026-02-30", "2026-03-01", std::nullopt}, Case{"2026-03-01", "", std::nullopt}}) {
    EXPECT_EQ(DaysBetweenKeys(c.from, c.to), c.days) << c.from << " → " << c.to;
  }
}

// Each moment is brought into UTC for one key and into Berlin time for the other before its date
// is taken. Unspecified values must skip that step: ToUniversalTime would read 00:30 on 2 July as
// local and land at 22:30 on 1 July.
TEST(DayKeys, UtcAndLocalDaysAroundMidnight) {
  struct Case {
    DateTime moment;
    const char *utcDay, *localDay;
  };
  for (auto c : {
           // Winter, Berlin is UTC+1: 23:30 UTC is already the next local day.
           Case{UtcAt(2026, 1, 15, 23, 30), "2026-01-15", "2026-01-16"},
           Case{UtcAt(2026, 1, 15, 22, 59, 59), "2026-01-15", "2026-01-15"},
           Case{UtcAt(2026, 1, 15, 23, 0, 0), "2026-01-15", "2026-01-16"},
           // Summer, UTC+2.
           Case{UtcAt(2026, 7, 1, 21, 59, 59), "2026-07-01", "2026-07-01"},
           Case{UtcAt(2026, 7, 1, 22, 0, 0), "2026-07-01", "2026-07-02"},
           // New year.
           Case{UtcAt(2026, 12, 31, 23, 15), "2026-12-31", "2027-01-01"},
           // Local values convert the other way.
           Case{LocalAt(2027, 1, 1, 0, 30), "2026-12-31", "2027-01-01"},
           Case{LocalAt(2026, 7, 2, 1, 59), "2026-07-01", "2026-07-02"},
           // Unspecified values are taken as they stand.
           Case{DateTime::FromParts(2026, 7, 2, 0, 30), "2026-07-02", "2026-07-02"},
       }) {
    EXPECT_EQ(UtcDayKey(c.moment, Berlin()), c.utcDay) << DayKey(c.moment) << " " << c.moment.Hour();
    EXPECT_EQ(LocalDayKey(c.moment, Berlin()), c.localDay) << DayKey(c.moment) << " " << c.moment.Hour();
  }
}

// The moment goes to UTC first and then back to the Monday on or before it: 1 January 2027 is a
// Friday, so its week starts four days earlier. Because year 1 begins on a Monday, going back
// cannot leave the range even in its first week.
TEST(WeekKeys, MondayMidnightUtc) {
  struct Case {
    DateTime moment;
    const char* week;
  };
  for (auto c : {
           Case{UtcAt(2026, 1, 12), "2026-01-12"},
           Case{UtcAt(2026, 1, 18, 23, 59, 59), "2026-01-12"},
           Case{UtcAt(2026, 1, 19), "2026-01-19"},
           Case{UtcAt(2026, 1, 15, 12), "2026-01-12"},
           // The week of 1 January can start in the previous year.
           Case{UtcAt(2027, 1, 1, 8), "2026-12-28"},
           Case{UtcAt(2026, 1, 1), "2025-12-29"},
           // A local Monday 00:30 in Berlin is still Sunday in UTC: the previous week.
           Case{LocalAt(2026, 1, 19, 0, 30), "2026-01-12"},
           Case{LocalAt(2026, 1, 19, 1, 0), "2026-01-19"},
           // Summer time: local Monday 01:59 is Sunday 23:59 UTC.
           Case{LocalAt(2026, 7, 6, 1, 59), "2026-06-29"},
           Case{LocalAt(2026, 7, 6, 2, 0), "2026-07-06"},
           // Without a kind the moment counts as UTC.
           Case{DateTime::FromParts(2026, 1, 19, 0, 30), "2026-01-19"},
           Case{DateTime::FromParts(1, 1, 3), "0001-01-01"},
       }) {
    EXPECT_EQ(WeekKey(c.moment, Berlin()), c.week) << DayKey(c.moment) << " " << c.moment.Hour();
    // The key shows the date alone, so kind, weekday and midnight are checked on the start itself.
    auto start = WeekStart(c.moment, Berlin());
    EXPECT_EQ(start.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(start.WeekDay(), DayOfWeek::Monday);
    EXPECT_EQ(start.Ticks() % kTicksPerDay, 0);
  }
}

// Berlin changes its offset at 01:00 UTC on both days. In autumn 00:30 and 01:30 UTC both read
// 02:30, so a local value made by conversion has to remember which of the two it is; the offset
// and the way back both depend on it.
TEST(ZoneConversion, BerlinAroundTheDaylightJumps) {
  struct Case {
    const char* name;
    DateTime utc;
    int localHour, localMinute;
    int offsetHours;
  };
  for (auto c : {
           Case{"before the spring gap", UtcAt(2026, 3, 29, 0, 59, 59), 1, 59, 1},
           Case{"first summer second", UtcAt(2026, 3, 29, 1, 0, 0), 3, 0, 2},
           Case{"autumn, first 02:30", UtcAt(2026, 10, 25, 0, 30), 2, 30, 2},
           Case{"autumn, second 02:30", UtcAt(2026, 10, 25, 1, 30), 2, 30, 1},
           Case{"first winter second", UtcAt(2026, 10, 25, 1, 0, 0), 2, 0, 1},
           Case{"far future follows the rule", UtcAt(2100, 7, 1, 12), 14, 0, 2},
           Case{"far future winter", UtcAt(2100, 12, 1, 12), 13, 0, 1},
       }) {
    auto local = c.utc.ToLocalTime(Berlin());
    EXPECT_EQ(local.Kind(), DateTimeKind::Local) << c.name;
    EXPECT_EQ(local.Hour(), c.localHour) << c.name;
    EXPECT_EQ(local.Minute(), c.localMinute) << c.name;
    // OffsetIn returns seconds, and whole hours suffice for the Berlin rows.
    EXPECT_EQ(local.OffsetIn(Berlin()), c.offsetHours * 3600) << c.name;
    // Converting back lands on the same moment, also for either side of the fold.
    auto back = local.ToUniversalTime(Berlin());
    EXPECT_EQ(back.Ticks(), c.utc.Ticks()) << c.name;
    EXPECT_EQ(back.Kind(), DateTimeKind::Utc) << c.name;
  }
}

// Unlike the values converted in the previous test, these are written by hand and carry no side of
// the fold, so a fixed rule has to choose. The gap row reads 02:30 at +01:00 as 01:30 UTC, which
// shows as 03:30 in Berlin when converted back.
TEST(ZoneConversion, LocalTimesInTheGapAndTheFold) {
  struct Case {
    const char* name;
    DateTime local;
    DateTime utc;
  };
  for (auto c : {
           // 02:30 on 29 March does not exist: read with the winter offset, it is 01:30 UTC.
           Case{"gap", LocalAt(2026, 3, 29, 2, 30), UtcAt(2026, 3, 29, 1, 30)},
           Case{"gap start", LocalAt(2026, 3, 29, 2, 0), UtcAt(2026, 3, 29, 1, 0)},
           // 02:30 on 25 October happens twice: a written local time means standard time.
           Case{"fold", LocalAt(2026, 10, 25, 2, 30), UtcAt(2026, 10, 25, 1, 30)},
           Case{"before the fold", LocalAt(2026, 10, 25, 1, 59, 59), UtcAt(2026, 10, 24, 23, 59, 59)},
           Case{"after the fold", LocalAt(2026, 10, 25, 3, 0), UtcAt(2026, 10, 25, 2, 0)},
           // Unspecified values count as local when going to UTC.
           Case{"unspecified", DateTime::FromParts(2026, 7, 1, 12, 0, 0), UtcAt(2026, 7, 1, 10)},
       }) {
    EXPECT_EQ(c.local.ToUniversalTime(Berlin()).Ticks(), c.utc.Ticks()) << c.name;
  }
  // The other way an unspecified value counts as UTC.
  EXPECT_EQ(DateTime::FromParts(2026, 7, 1, 12, 0, 0).ToLocalTime(Berlin()).Hour(), 14);
  // Clamped at the ends of the range instead of failing.
  EXPECT_EQ(DateTime::FromTicks(0, DateTimeKind::Local).ToUniversalTime(Berlin()).Ticks(), 0);
  // Berlin is ahead of UTC, so its offset would push the last tick beyond the end, just as
  // subtracting an offset from tick 0 would fall below the start.
  EXPECT_EQ(DateTime::FromTicks(kMaxTicks, DateTimeKind::Utc).ToLocalTime(Berlin()).Ticks(), kMaxTicks);
}

// The lowest count is 719162 days of 86400 seconds before 1970, the start of year 1. The highest
// is the last second of year 9999, and one second beyond either end is refused.
TEST(UnixSeconds, BothWays) {
  struct Case {
    std::int64_t seconds;
    DateTime utc;
  };
  for (auto c :
       {Case{0, UtcAt(1970, 1, 1)}, Case{1767225600, UtcAt(2026, 1, 1)}, Case{-1, UtcAt(1969, 12, 31, 23, 59, 59)},
        Case{-62135596800, UtcAt(1, 1, 1)}, Case{253402300799, UtcAt(9999, 12, 31, 23, 59, 59)}}) {
    EXPECT_EQ(DateTime::FromUnixSeconds(c.seconds).Ticks(), c.utc.Ticks()) << c.seconds;
    EXPECT_EQ(DateTime::FromUnixSeconds(c.seconds).Kind(), DateTimeKind::Utc);
    EXPECT_EQ(c.utc.ToUnixSeconds(Utc()), c.seconds);
  }
  // Fractions round down, also before 1970.
  EXPECT_EQ(UtcAt(1970, 1, 1).AddTicks(-1).ToUnixSeconds(Utc()), -1);
  // One tick short of a full second still counts as second 0. Cutting towards zero would pass this
  // check but fail the one above.
  EXPECT_EQ(UtcAt(1970, 1, 1).AddTicks(9'999'999).ToUnixSeconds(Utc()), 0);
  // Berlin was at UTC+1 in January 1970, so 01:00 there is the epoch.
  EXPECT_EQ(LocalAt(1970, 1, 1, 1).ToUnixSeconds(Berlin()), 0);
  EXPECT_THROW(DateTime::FromUnixSeconds(-62135596801), ArgumentOutOfRange);
  EXPECT_THROW(DateTime::FromUnixSeconds(253402300800), ArgumentOutOfRange);
}

// The nanosecond values compile only where system_clock counts at least that finely, as it does in
// libstdc++.
TEST(SystemTimes, FileAndSystemClockTimes) {
  using namespace std::chrono;
  EXPECT_EQ(DateTime::FromSystemTime(system_clock::time_point{}).Ticks(), kUnixEpochTicks);
  // A tick is 100 nanoseconds, so 123'456'789 of them make 1'234'567 ticks and the last 89 are
  // dropped.
  EXPECT_EQ(DateTime::FromSystemTime(system_clock::time_point{nanoseconds{1'767'225'600'123'456'789}}),
            UtcAt(2026, 1, 1).AddTicks(1'234'567));
  // Before 1970 the part below a tick rounds down, not towards zero.
  EXPECT_EQ(DateTime::FromSystemTime(system_clock::time_point{nanoseconds{-1}}).Ticks(), kUnixEpochTicks - 1);
  EXPECT_EQ(DateTime::FromSystemTime(system_clock::time_point{}).Kind(), DateTimeKind::Utc);
  EXPECT_EQ(CeilDiv(7, 2), 4);
  // -7 / 2 is -3.5: rounding up gives -3 and rounding down gives -4, whereas plain C++ division
  // would give -3 for both.
  EXPECT_EQ(CeilDiv(-7, 2), -3);
  EXPECT_EQ(FloorDiv(-7, 2), -4);
  std::ostringstream printed;
  // GoogleTest finds PrintTo by argument-dependent lookup and uses it to show values in failure
  // messages.
  PrintTo(UtcAt(2026, 1, 1).ToLocalTime(Berlin()), &printed);
  EXPECT_EQ(printed.str(), "2026-01-01T01:00:00.0000000 (local)");
}

// The ending carries the kind: Z for UTC, nothing for unspecified, the offset for local. Seven
// fraction digits are written even when they are zero, one digit for each power of ten down to a
// single tick. The offset is what tells the two autumn readings of 02:30 apart.
TEST(RoundTrip, Writes) {
  struct Case {
    const char* name;
    DateTime value;
    const char* text;
  };
  auto created = UtcAt(2026, 3, 1, 18, 4, 5).AddTicks(1234567);
  for (auto c : {
           Case{"utc with fraction", created, "2026-03-01T18:04:05.1234567Z"},
           Case{"utc whole second", UtcAt(2026, 12, 26), "2026-12-26T00:00:00.0000000Z"},
           Case{"unspecified", created.WithKind(DateTimeKind::Unspecified), "2026-03-01T18:04:05.1234567"},
           Case{"local winter", created.ToLocalTime(Berlin()), "2026-03-01T19:04:05.1234567+01:00"},
           Case{"local summer", UtcAt(2026, 7, 1, 22).ToLocalTime(Berlin()), "2026-07-02T00:00:00.0000000+02:00"},
           Case{"first 02:30", UtcAt(2026, 10, 25, 0, 30).ToLocalTime(Berlin()), "2026-10-25T02:30:00.0000000+02:00"},
           Case{"second 02:30", UtcAt(2026, 10, 25, 1, 30).ToLocalTime(Berlin()), "2026-10-25T02:30:00.0000000+01:00"},
           Case{"year one", DateTime(), "0001-01-01T00:00:00.0000000"},
           Case{"last tick", DateTime::FromTicks(kMaxTicks, DateTimeKind::Utc), "9999-12-31T23:59:59.9999999Z"},
       }) {
    EXPECT_EQ(FormatRoundTrip(c.value, Berlin()), c.text) << c.name;
  }
  EXPECT_EQ(FormatRoundTrip(created), "2026-03-01T18:04:05.1234567Z");
  // A local value needs a zone to find its offset, so without one it is refused and not written as
  // if unspecified. UTC values need none, as the check above shows.
  EXPECT_THROW(FormatRoundTrip(created.ToLocalTime(Berlin())), InvalidOperation);
  // The clock reading is kept and the offset comes from the zone passed here. Midnight UTC is
  // 20:30 in St. John's at -03:30; written with Berlin's +01:00, the same reading names 19:30 UTC.
  // To keep the moment, convert and format with the same zone, as the next check does.
  EXPECT_EQ(FormatRoundTrip(UtcAt(2026, 1, 1).ToLocalTime(*TimeZone::Find("America/St_Johns")), Berlin()),
            "2025-12-31T20:30:00.0000000+01:00");
  EXPECT_EQ(FormatRoundTrip(UtcAt(2026, 1, 1).ToLocalTime(*TimeZone::Find("America/St_Johns")),
                            *TimeZone::Find("America/St_Johns")),
            "2025-12-31T20:30:00.0000000-03:30");
}

// An offset is taken off to reach UTC and the zone's own is then added: 13:04 at -05:00 is 18:04
// UTC and 19:04 in Berlin. An offset of +00:00 is not the same as Z, since it yields a local
// value. Up to seven fraction digits may be given, and .5 means 5'000'000 ticks.
TEST(RoundTrip, ReadsKindsAndOffsets) {
  struct Case {
    const char* text;
    DateTimeKind kind;
    DateTime utc;  // the moment, for UTC and local results; the clock reading for unspecified
    int localHour;
  };
  auto created = UtcAt(2026, 3, 1, 18, 4, 5).AddTicks(1234567);
  for (auto c : {
           Case{"2026-03-01T18:04:05.1234567Z", DateTimeKind::Utc, created, 18},
           Case{"2026-03-01T18:04:05.1234567", DateTimeKind::Unspecified, created, 18},
           Case{"2026-03-01T19:04:05.1234567+01:00", DateTimeKind::Local, created, 19},
           // Another offset than the zone's: converted to the zone's local time.
           Case{"2026-03-01T13:04:05.1234567-05:00", DateTimeKind::Local, created, 19},
           Case{"2026-03-01T18:04:05.1234567+00:00", DateTimeKind::Local, created, 19},
           Case{"2026-03-01T18:04:05Z", DateTimeKind::Utc, UtcAt(2026, 3, 1, 18, 4, 5), 18},
           Case{"2026-03-01T18:04:05.5Z", DateTimeKind::Utc, UtcAt(2026, 3, 1, 18, 4, 5).AddTicks(5'000'000), 18},
           Case{"2026-10-25T02:30:00.0000000+02:00", DateTimeKind::Local, UtcAt(2026, 10, 25, 0, 30), 2},
           Case{"2026-10-25T02:30:00.0000000+01:00", DateTimeKind::Local, UtcAt(2026, 10, 25, 1, 30), 2},
           Case{"2026-01-01T00:30:00.0000000+14:00", DateTimeKind::Local, UtcAt(2025, 12, 31, 10, 30), 11},
       }) {
    auto parsed = TryParseRoundTrip(c.text, Berlin());
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed->Kind(), c.kind) << c.text;
    EXPECT_EQ(parsed->Hour(), c.localHour) << c.text;
    // An unspecified value is compared as it stands, because ToUniversalTime would take it as
    // Berlin time and move it by an hour.
    auto moment = c.kind == DateTimeKind::Unspecified ? *parsed : parsed->ToUniversalTime(Berlin());
    EXPECT_EQ(moment.Ticks(), c.utc.Ticks()) << c.text;
  }
}

// The values include a single tick after the spring change, both sides of the autumn fold and the
// last tick of the range, where a lost digit or a lost side would show.
TEST(RoundTrip, WriteThenReadKeepsEveryKind) {
  for (auto value : {UtcAt(2026, 3, 29, 1, 0).AddTicks(1), UtcAt(2026, 10, 25, 0, 30).ToLocalTime(Berlin()),
                     UtcAt(2026, 10, 25, 1, 30).ToLocalTime(Berlin()), DateTime::FromParts(2030, 2, 3, 4, 5, 6),
                     DateTime::FromTicks(kMaxTicks, DateTimeKind::Utc)}) {
    auto text = FormatRoundTrip(value, Berlin());
    auto back = ParseRoundTrip(text, Berlin());
    EXPECT_EQ(back.Ticks(), value.Ticks()) << text;
    EXPECT_EQ(back.Kind(), value.Kind()) << text;
    // Both autumn readings show the same clock time, so writing the text again with its offset
    // proves that the side of the fold survived parsing.
    EXPECT_EQ(FormatRoundTrip(back, Berlin()), text);
  }
}

// Most rows are one slip away from an accepted text; offsets, for instance, end at 14:00, so
// +14:01 is refused. Two rows are well formed but leave the range once the offset is applied:
// 00:30 at +01:00 on the first day falls before year 1, and 23:30 at -01:00 on the last day falls
// into year 10000.
TEST(RoundTrip, RejectsMalformedText) {
  for (const char* text : {"",
                           "2026-03-01",
                           "2026-03-01T18:04",
                           "2026-03-01 18:04:05Z",
                           "2026-03-01T18:04:05.Z",
                           "2026-03-01T18:04:05.12345678Z",
                           "2026-03-01T18:04:05.1234567z",
                           "2026-03-01T18:04:05.1234567ZZ",
                           " 2026-03-01T18:04:05Z",
                           "2026-03-01T18:04:05Z ",
                           "2026-02-30T18:04:05Z",
                           "0000-01-01T00:00:00Z",
                           "2026-03-01T24:00:00Z",
                           "2026-03-01T18:60:05Z",
                           "2026-03-01T18:04:60Z",
                           "2026-03-01T18:04:05+0100",
                           "2026-03-01T18:04:05+01",
                           "2026-03-01T18:04:05+14:01",
                           "2026-03-01T18:04:05+01:60",
                           "2026-03-01T18:04:05 +01:00",
                           "2026-3-01T18:04:05Z",
                           "2026-03-01T8:04:05Z",
                           "2026-03-01T18:04:05,5Z",
                           "0001-01-01T00:30:00.0000000+01:00",
                           "9999-12-31T23:30:00.0000000-01:00",
                           "2026-03-01t18:04:05Z"}) {
    EXPECT_FALSE(TryParseRoundTrip(text, Berlin()).has_value()) << text;
  }
  // The throwing form turns the same refusal into InvalidData.
  EXPECT_THROW(ParseRoundTrip("yesterday", Berlin()), InvalidData);
}

// Counts wrap modulo 2^32 into int32, so 2147483648 becomes the smallest int32. Signed overflow is
// undefined in C++, which is why adding has to go through unsigned arithmetic.
TEST(TickCounts, WrapWithoutSignedOverflow) {
  EXPECT_EQ(WrapTickCount(0), 0);
  EXPECT_EQ(WrapTickCount(2147483647), 2147483647);
  EXPECT_EQ(WrapTickCount(2147483648u), -2147483647 - 1);
  EXPECT_EQ(WrapTickCount(4294967296u + 5), 5);
  EXPECT_EQ(AddTickCount(2147483647, 1), -2147483647 - 1);
  EXPECT_EQ(AddTickCount(-2147483647 - 1, -1), 2147483647);
  EXPECT_EQ(AddTickCount(10, 37), 47);
  // Adding 100 wraps to -2147483596, yet the unsigned difference is still 100. Elapsed time
  // therefore stays right across one wrap, while comparing the two counts directly would not.
  EXPECT_EQ(TickCountElapsed(2147483600, AddTickCount(2147483600, 100)), 100u);
  EXPECT_EQ(TickCountElapsed(-5, 5), 10u);
}

// The length of a letter run picks the form: d is the bare day, dd has two digits, ddd is the
// short weekday and dddd the full one. A slash stands for the date separator, which is a dot in
// German, and quoted or backslashed text is copied. hh counts twelve hours, so 17 becomes 05, and
// %d lets a single letter stand as a whole pattern.
TEST(GermanDates, PatternsAndNames) {
  auto weekEnd = DateTime::FromParts(2026, 1, 19, 0, 0, 0);  // Monday
  struct Case {
    DateTime value;
    const char *pattern, *text;
  };
  for (auto c : {
           Case{LocalAt(2026, 3, 7, 9, 5, 3), "dd.MM.yyyy · HH:mm", "07.03.2026 · 09:05"},
           Case{weekEnd.AddDays(1).AddSeconds(3600), "ddd, d. MMM · HH:mm", "Di., 20. Jan. · 01:00"},
           Case{DateTime::FromParts(2026, 3, 29), "ddd, d. MMM", "So., 29. März"},
           Case{DateTime::FromParts(2026, 12, 26), "dd. MMMM yyyy", "26. Dezember 2026"},
           Case{DateTime::FromParts(2026, 3, 1), "dd. MMMM yyyy", "01. März 2026"},
           Case{DateTime::FromParts(2026, 9, 9, 7, 8, 9), "d.M.yy H:m:s", "9.9.26 7:8:9"},
           Case{DateTime::FromParts(2026, 9, 9, 17, 8, 9), "hh 'Uhr' \\h mm:ss", "05 Uhr h 08:09"},
           Case{DateTime::FromParts(2026, 9, 9), "dd/MM/yyyy", "09.09.2026"},
           Case{DateTime::FromParts(2026, 9, 9), "\"Heute ist\" dddd", "Heute ist Mittwoch"},
           Case{DateTime::FromParts(2026, 9, 9), "%d", "9"},
           Case{DateTime::FromParts(33, 9, 9), "yyyy|yy|y", "0033|33|33"},
       }) {
    EXPECT_EQ(FormatGerman(c.value, c.pattern), c.text) << c.pattern;
  }
  // The tables begin with Sunday, so the loop has to start on a Sunday for the index to match.
  const char* days[] = {"So.", "Mo.", "Di.", "Mi.", "Do.", "Fr.", "Sa."};
  const char* fullDays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  for (int i = 0; i < 7; ++i) {
    auto day = DateTime::FromParts(2026, 1, 4).AddDays(i);  // a Sunday, then onwards
    EXPECT_EQ(FormatGerman(day, "ddd"), days[i]);
    EXPECT_EQ(FormatGerman(day, "dddd"), fullDays[i]);
  }
  // März, Mai, Juni and Juli are written in full and without a dot, and September is shortened to
  // four letters, so the short names cannot be made by cutting the long ones to a fixed length.
  const char* months[] = {"Jan.", "Feb.", "März",  "Apr.", "Mai",  "Juni",
                          "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."};
  const char* fullMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                              "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  for (int i = 0; i < 12; ++i) {
    auto month = DateTime::FromParts(2026, i + 1, 1);
    EXPECT_EQ(FormatGerman(month, "MMM"), months[i]);
    EXPECT_EQ(FormatGerman(month, "MMMM"), fullMonths[i]);
  }
  // Letters for fractions, day halves, offsets and kinds raise an error and are not copied as
  // text. An unclosed quote and a backslash with nothing after it are refused as well.
  for (const char* bad : {"HH:mm:ss.fff", "tt", "zzz", "K", "'open", "dd\\"}) {
    EXPECT_THROW(FormatGerman(weekEnd, bad), ArgumentError) << bad;
  }
}

}  // namespace
}  // namespace tiko

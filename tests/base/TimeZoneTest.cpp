/*
 * Exercises time zone lookup, zone file decoding, POSIX rule parsing, local time mapping and the
 * choice of a default zone. Expected instants are built from UTC calendar fields, so they do not
 * depend on the zone being tested. Several tests read the zone database under /usr/share/zoneinfo,
 * so the machine needs it installed. The default zone test changes TZ, which is process-wide
 * state, and holds a scope guard around each lookup so that later tests see the old value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "base/Log.h"
#include "base/Time.h"
#include "base/TimeZone.h"

namespace tiko {
namespace {

// The fields are read as UTC and the seconds are fixed at zero. LocalSeconds reuses this for
// wall-clock values: local 02:30 gets the number 02:30 UTC would have, and subtracting the zone's
// offset then gives the real instant.
std::int64_t UnixAt(int y, int mo, int d, int h = 0, int mi = 0) {
  return DateTime::FromParts(y, mo, d, h, mi, 0, DateTimeKind::Utc).ToUnixSeconds(*TimeZone::Utc());
}
// Local wall-clock seconds, counted like Unix seconds.
std::int64_t LocalSeconds(int y, int mo, int d, int h, int mi = 0) { return UnixAt(y, mo, d, h, mi); }

// A file that cannot be opened yields an empty string, not an error, so callers must check the
// size before they index into the result.
std::string ZoneFileBytes(const std::string& name) {
  std::ifstream in("/usr/share/zoneinfo/" + name, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sets TZ for one scope and puts the old value back.
class ScopedTz {
 public:
  explicit ScopedTz(const char* value) {
    // The old value is copied into a string first, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv("TZ")) old_ = old;
    if (value) {
      ::setenv("TZ", value, 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  ~ScopedTz() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }

 private:
  // Empty means TZ was not set at all, which the destructor restores with unsetenv. A TZ set to an
  // empty string is a different state and is kept as such.
  std::optional<std::string> old_;
};

TEST(TimeZones, FindsDatabaseZonesByName) {
  auto berlin = TimeZone::Find("Europe/Berlin");
  EXPECT_EQ(berlin->Name(), "Europe/Berlin");
  // Compares pointers, so a second lookup must return the same object and not merely an equal
  // zone.
  EXPECT_EQ(TimeZone::Find("Europe/Berlin").get(), berlin.get());  // cached
  struct Case {
    const char* zone;
    std::int64_t at;
    std::int32_t offset;
    bool daylight;
  };
  // Offsets are seconds east of UTC: 19800 is 5 h 30 min and 3208 is 53 min 28 s. Sydney has
  // daylight time in January, which catches code that assumes northern summers.
  for (auto c :
       {Case{"Europe/Berlin", UnixAt(2026, 1, 15), 3600, false}, Case{"Europe/Berlin", UnixAt(2026, 7, 15), 7200, true},
        Case{"Australia/Sydney", UnixAt(2026, 1, 15), 11 * 3600, true},
        Case{"Australia/Sydney", UnixAt(2026, 7, 15), 10 * 3600, false},
        Case{"Asia/Kolkata", UnixAt(2026, 7, 15), 19800, false},
        Case{"America/New_York", UnixAt(2026, 7, 15), -4 * 3600, true}, Case{"Etc/UTC", UnixAt(2026, 7, 15), 0, false},
        // Beyond the file's table the zone's rule takes over.
        Case{"Europe/Berlin", UnixAt(2150, 7, 15), 7200, true}, Case{"Europe/Berlin", UnixAt(2150, 1, 15), 3600, false},
        Case{"Australia/Sydney", UnixAt(2150, 1, 15), 11 * 3600, true},
        // Long before: the zone's first local mean time.
        Case{"Europe/Berlin", UnixAt(1800, 1, 1), 3208, false}}) {
    auto zone = TimeZone::Find(c.zone);
    EXPECT_EQ(zone->OffsetAt(c.at), c.offset) << c.zone << " " << c.at;
    EXPECT_EQ(zone->IsDaylightAt(c.at), c.daylight) << c.zone << " " << c.at;
  }
}

TEST(TimeZones, RefusesNamesOutsideTheDatabase) {
  // Malformed paths, unknown names and the plain directory "Europe" all give ArgumentError. A file
  // that exists but cannot serve as a zone gives InvalidData instead, as checked below.
  for (const char* name : {"", "../etc/passwd", "/etc/passwd", "Europe/../../etc/passwd", "Europe//Berlin", "Europe/",
                           "./Europe/Berlin", "Europe/Berlin ", "Europe\\Berlin", "Mars/Olympus_Mons", "Europe"}) {
    EXPECT_THROW(TimeZone::Find(name), ArgumentError) << name;
  }
  // A database file that is not a zone, and zones counted with leap seconds.
  EXPECT_THROW(TimeZone::Find("zone.tab"), InvalidData);
  EXPECT_THROW(TimeZone::Find("right/Europe/Berlin"), InvalidData);
}

TEST(TimeZones, RefusesBrokenFiles) {
  auto bytes = ZoneFileBytes("Europe/Berlin");
  // Stops here if the file could not be read, since the size arithmetic and indexing below need
  // real content.
  ASSERT_GT(bytes.size(), 100u);
  // The untouched bytes must load, so that the failures below can only come from the damage done
  // to them.
  EXPECT_NO_THROW(TimeZone::FromTzif("copy", bytes));
  // Lengths 0 and 3 end before the four-byte magic is complete, 40 ends inside the 44-byte header,
  // and 44 leaves a header without data. The last cut removes the final newline and the rule
  // character before it.
  for (std::size_t length :
       {std::size_t{0}, std::size_t{3}, std::size_t{40}, std::size_t{44}, bytes.size() / 2, bytes.size() - 2}) {
    EXPECT_THROW(TimeZone::FromTzif("cut", bytes.substr(0, length)), InvalidData) << length;
  }
  auto badMagic = bytes;
  badMagic[0] = 'X';
  EXPECT_THROW(TimeZone::FromTzif("bad", badMagic), InvalidData);
  auto badRule = bytes;
  badRule[badRule.size() - 3] = '?';  // inside the trailing rule
  EXPECT_THROW(TimeZone::FromTzif("bad", badRule), InvalidData);
}

TEST(TimeZones, PosixRules) {
  struct Case {
    const char* rule;
    bool ok;
  };
  // POSIX offsets count west as positive, so "CET-1" lies one hour east of UTC. The refused cases
  // sit just past the limits: names under three characters, month 13, week 6, weekday 7, minute
  // 60, J0, day 366 and hour 168. Text left over after the rule, even one space, also fails.
  for (auto c : {Case{"UTC0", true},
                 Case{"CET-1CEST,M3.5.0,M10.5.0/3", true},
                 Case{"<+03>-3", true},
                 Case{"AEST-10AEDT,M10.1.0,M4.1.0/3", true},
                 Case{"EST5EDT", true},
                 Case{"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", true},
                 Case{"IST-1GMT0,M10.5.0,M3.5.0/1", true},
                 Case{"PST8PDT,J60/2,300", true},
                 Case{"<+0530>-5:30", true},
                 Case{"XXX-3:30:15", true},
                 Case{"", false},
                 Case{"C1", false},
                 Case{"CET", false},
                 Case{"CET-1CEST,M3.5.0", false},
                 Case{"CET-1CEST,M13.5.0,M10.5.0", false},
                 Case{"CET-1CEST,M3.6.0,M10.5.0", false},
                 Case{"CET-1CEST,M3.5.7,M10.5.0", false},
                 Case{"CET-25", false},
                 Case{"CET-1:60", false},
                 Case{"CET-1CEST,J0,J100", false},
                 Case{"CET-1CEST,366,100", false},
                 Case{"<+3>-3", false},
                 Case{"CET-1 ", false},
                 Case{"CET-1CEST,M3.5.0/168,M10.5.0", false}}) {
    EXPECT_EQ(ParsePosixRule(c.rule).has_value(), c.ok) << c.rule;
  }
  // The parser reports failure as an empty optional, while building a zone from the same kind of
  // text throws.
  EXPECT_THROW(TimeZone::FromPosixRule("nonsense"), ArgumentError);
  auto india = *ParsePosixRule("<+0530>-5:30");
  EXPECT_EQ(india.standardOffset, 19800);
  EXPECT_FALSE(india.hasDaylight);
  // No dates are given here, so the parser has to supply them: daylight time runs one hour ahead
  // of standard and starts in March.
  auto us = *ParsePosixRule("EST5EDT");
  EXPECT_EQ(us.standardOffset, -5 * 3600);
  EXPECT_EQ(us.daylightOffset, -4 * 3600);
  EXPECT_EQ(us.start.month, 3);
}

TEST(TimeZones, RulesAgreeWithTheDatabaseTables) {
  struct Case {
    const char *zone, *rule;
  };
  for (auto c :
       {Case{"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"}, Case{"Australia/Sydney", "AEST-10AEDT,M10.1.0,M4.1.0/3"},
        Case{"America/New_York", "EST5EDT,M3.2.0,M11.1.0"}}) {
    auto table = TimeZone::Find(c.zone);
    auto rule = TimeZone::FromPosixRule(c.rule);
    // Half-hour steps land exactly on the changeovers, which fall on whole UTC hours in these
    // zones, so a shift of one step in either direction shows up. The assertion stops at the first
    // mismatch instead of reporting thousands.
    for (std::int64_t t = UnixAt(2020, 1, 1); t < UnixAt(2031, 1, 1); t += 1800) {
      ASSERT_EQ(table->OffsetAt(t), rule->OffsetAt(t)) << c.zone << " " << t;
    }
  }
}

TEST(TimeZones, MapsLocalTimesAcrossGapsAndFolds) {
  using Kind = TimeZone::LocalKind;
  // In a gap or fold, earlier is the offset in force before the change and later the one after it.
  // For a unique time both hold the same value.
  struct Case {
    const char *name, *zone;
    std::int64_t local;
    Kind kind;
    std::int32_t earlier, later;
  };
  // Gaps and folds include their first second and exclude their end: in Berlin 02:00 and 02:59 are
  // affected, while 03:00 is unique again.
  for (auto c : {
           Case{"Berlin winter", "Europe/Berlin", LocalSeconds(2026, 1, 10, 12), Kind::Unique, 3600, 3600},
           Case{"Berlin gap start", "Europe/Berlin", LocalSeconds(2026, 3, 29, 2, 0), Kind::Gap, 3600, 7200},
           Case{"Berlin gap", "Europe/Berlin", LocalSeconds(2026, 3, 29, 2, 59), Kind::Gap, 3600, 7200},
           Case{"Berlin after gap", "Europe/Berlin", LocalSeconds(2026, 3, 29, 3, 0), Kind::Unique, 7200, 7200},
           Case{"Berlin before fold", "Europe/Berlin", LocalSeconds(2026, 10, 25, 1, 59), Kind::Unique, 7200, 7200},
           Case{"Berlin fold", "Europe/Berlin", LocalSeconds(2026, 10, 25, 2, 0), Kind::Ambiguous, 7200, 3600},
           Case{"Berlin fold end", "Europe/Berlin", LocalSeconds(2026, 10, 25, 2, 59), Kind::Ambiguous, 7200, 3600},
           Case{"Berlin after fold", "Europe/Berlin", LocalSeconds(2026, 10, 25, 3, 0), Kind::Unique, 3600, 3600},
           Case{"Sydney fold", "Australia/Sydney", LocalSeconds(2026, 4, 5, 2, 30), Kind::Ambiguous, 39600, 36000},
           Case{"Sydney gap", "Australia/Sydney", LocalSeconds(2026, 10, 4, 2, 30), Kind::Gap, 36000, 39600},
       }) {
    auto mapping = TimeZone::Find(c.zone)->MapLocal(c.local);
    EXPECT_EQ(mapping.kind, c.kind) << c.name;
    EXPECT_EQ(mapping.earlierOffset, c.earlier) << c.name;
    EXPECT_EQ(mapping.laterOffset, c.later) << c.name;
  }
  // Berlin's 02:30 happens first at 00:30 UTC with offset 7200, then at 01:30 UTC with 3600, so
  // the earlier reading is the daylight one.
  auto fold = TimeZone::Find("Europe/Berlin")->MapLocal(LocalSeconds(2026, 10, 25, 2, 30));
  EXPECT_TRUE(fold.earlierDaylight);
  EXPECT_FALSE(fold.laterDaylight);
}

TEST(TimeZones, SydneyConversionsUseStandardTimeInTheFold) {
  auto& sydney = *TimeZone::Find("Australia/Sydney");
  // A time built from parts does not say which 02:30 is meant, so the standard offset applies:
  // 02:30 minus 10 h is 16:30 UTC on the day before.
  auto local = DateTime::FromParts(2026, 4, 5, 2, 30, 0, DateTimeKind::Local);
  EXPECT_EQ(local.ToUniversalTime(sydney), DateTime::FromParts(2026, 4, 4, 16, 30, 0));
  auto first = DateTime::FromParts(2026, 4, 4, 15, 30, 0, DateTimeKind::Utc).ToLocalTime(sydney);
  EXPECT_EQ(first.Hour(), 2);
  EXPECT_EQ(FormatRoundTrip(first, sydney), "2026-04-05T02:30:00.0000000+11:00");
  // Coming from UTC, the value still knows it is the first 02:30, so it converts back with 11 h to
  // 15:30 and not to 16:30.
  EXPECT_EQ(first.ToUniversalTime(sydney), DateTime::FromParts(2026, 4, 4, 15, 30, 0));
}

TEST(TimeZones, DefaultComesFromTzThenTheSystem) {
  struct Case {
    const char* tz;
    const char* name;
    std::int32_t julyOffset;
  };
  // A leading colon is dropped and a path into the database is reduced to its zone name, while a
  // POSIX rule serves as its own name. Unusable values fall back to UTC.
  for (auto c : {Case{"Europe/Berlin", "Europe/Berlin", 7200}, Case{":Asia/Tokyo", "Asia/Tokyo", 9 * 3600},
                 Case{"/usr/share/zoneinfo/America/New_York", "America/New_York", -4 * 3600},
                 Case{"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3", 7200},
                 Case{"../../etc/passwd", "UTC", 0}, Case{"Nowhere/Special", "UTC", 0}}) {
    ScopedTz scoped(c.tz);
    // Must exist before the lookup, or the warning would be missed.
    LogCapture log;
    auto zone = TimeZone::SystemDefault();
    EXPECT_EQ(zone->Name(), c.name) << c.tz;
    EXPECT_EQ(zone->OffsetAt(UnixAt(2026, 7, 1)), c.julyOffset) << c.tz;
    // The expected warning is derived from the name, so a valid TZ that really names UTC would not
    // fit this table.
    EXPECT_EQ(log.Contains("Unknown time zone in TZ"), std::string(c.name) == "UTC") << c.tz;
  }
  // With TZ unset the result depends on the machine, so only a non-empty name can be required.
  ScopedTz unset(nullptr);
  auto system = TimeZone::SystemDefault();
  EXPECT_FALSE(system->Name().empty());
}

}  // namespace
}  // namespace tiko

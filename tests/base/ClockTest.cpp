/*
 * Checks a clock that moves only when told to, and more loosely the one that reads the system
 * time. The manual clock holds one instant; local time, day keys and Unix seconds are views of it
 * through the current zone, so changing the zone changes the views and not the instant.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "base/Clock.h"
#include "base/Errors.h"

namespace tiko {
namespace {

TEST(ManualClocks, StandStillMoveAndChangeZone) {
  auto berlin = TimeZone::Find("Europe/Berlin");
  // In winter Berlin is one hour ahead of UTC, so this is 23:59:59 local time, one second before
  // the local year ends.
  ManualClock clock(DateTime::FromParts(2026, 12, 31, 22, 59, 59, DateTimeKind::Utc), berlin);
  EXPECT_EQ(clock.UtcNow(), clock.UtcNow());
  EXPECT_EQ(clock.UtcNow().Kind(), DateTimeKind::Utc);
  EXPECT_EQ(clock.Now().Kind(), DateTimeKind::Local);
  EXPECT_EQ(clock.Now().Hour(), 23);
  EXPECT_EQ(clock.LocalDayKeyNow(), "2026-12-31");
  clock.AdvanceSeconds(1);
  EXPECT_EQ(clock.LocalDayKeyNow(), "2027-01-01");
  EXPECT_EQ(clock.UtcDayKeyNow(), "2026-12-31");
  // 1798761600 is midnight UTC on 2027-01-01, and the clock stands one hour before it.
  EXPECT_EQ(clock.UnixSeconds(), 1798761600 - 3600);
  EXPECT_EQ(clock.TickCount(), 1000);

  clock.SetZone(TimeZone::Utc());
  EXPECT_EQ(clock.LocalDayKeyNow(), "2026-12-31");
  EXPECT_EQ(clock.Zone().Name(), "UTC");

  // A local setting is read in the clock's zone.
  clock.SetZone(berlin);
  // Summer time starts in Berlin on this day: at 01:00 UTC local clocks jump from 02:00 to 03:00,
  // so 03:00 local is 01:00 UTC.
  clock.Set(DateTime::FromParts(2026, 3, 29, 3, 0, 0, DateTimeKind::Local));
  EXPECT_EQ(clock.UtcNow(), DateTime::FromParts(2026, 3, 29, 1, 0, 0));
  clock.Set(DateTime::FromParts(2026, 3, 29, 1, 0, 0, DateTimeKind::Utc));
  EXPECT_EQ(clock.Now().Hour(), 3);

  EXPECT_THROW(clock.SetZone(nullptr), ArgumentError);
  EXPECT_THROW(clock.AdvanceSeconds(std::int64_t{1} << 62), ArgumentOutOfRange);
}

TEST(ManualClocks, TickCountWraps) {
  ManualClock clock;
  clock.SetTickCount(2147483000);
  clock.AdvanceSeconds(1);
  // The count is a signed 32-bit number of milliseconds: 2147483000 + 1000 passes the maximum by
  // 353 and lands 352 above the minimum.
  EXPECT_EQ(clock.TickCount(), -2147483647 - 1 + 352);
  clock.AdvanceTicks(-kTicksPerSecond);
  EXPECT_EQ(clock.TickCount(), 2147483000);
}

TEST(SystemClocks, ReadTheSystemTime) {
  SystemClock clock(TimeZone::Find("Europe/Berlin"));
  auto now = clock.UtcNow();
  EXPECT_EQ(now.Kind(), DateTimeKind::Utc);
  auto seconds = static_cast<std::int64_t>(std::time(nullptr));
  // The two clocks are read one after the other, so a few seconds of difference are allowed.
  EXPECT_LE(std::abs(now.ToUnixSeconds(clock.Zone()) - seconds), 5);
  EXPECT_EQ(clock.Zone().Name(), "Europe/Berlin");
  EXPECT_EQ(clock.Now().Kind(), DateTimeKind::Local);
  EXPECT_THROW(SystemClock(nullptr), ArgumentError);
  SystemClock local;
  EXPECT_FALSE(local.Zone().Name().empty());
}

}  // namespace
}  // namespace tiko

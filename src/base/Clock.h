#pragma once
// The injectable source of "now": UTC time, the player's time zone and the millisecond tick count.
// Game code asks a Clock instead of the system, so tests can stand at any moment in any zone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "base/Time.h"
#include "base/TimeZone.h"

namespace tiko {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime UtcNow() const = 0;
  virtual const TimeZone& Zone() const = 0;
  // Milliseconds since an arbitrary start, wrapping at 32 bits (see WrapTickCount).
  virtual std::int32_t TickCount() const = 0;

  // Now as local time of the clock's zone.
  DateTime Now() const { return UtcNow().ToLocalTime(Zone()); }
  std::int64_t UnixSeconds() const { return UtcNow().ToUnixSeconds(Zone()); }
  std::string UtcDayKeyNow() const { return UtcDayKey(UtcNow(), Zone()); }
  std::string LocalDayKeyNow() const { return LocalDayKey(UtcNow(), Zone()); }
};

// The system's real time; the zone defaults to TimeZone::SystemDefault().
class SystemClock final : public Clock {
 public:
  SystemClock();
  explicit SystemClock(std::shared_ptr<const TimeZone> zone);
  DateTime UtcNow() const override;
  const TimeZone& Zone() const override { return *zone_; }
  std::int32_t TickCount() const override;

 private:
  std::shared_ptr<const TimeZone> zone_;
};

// A clock that stands still until told to move. Safe to read from several threads.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(DateTime utcNow = DateTime::FromParts(2026, 1, 5, 12, 0, 0, DateTimeKind::Utc),
                       std::shared_ptr<const TimeZone> zone = TimeZone::Utc());
  DateTime UtcNow() const override;
  const TimeZone& Zone() const override;
  std::int32_t TickCount() const override { return tickCount_.load(); }

  // A local or unspecified value is read in the clock's zone (as ToUniversalTime does).
  void Set(DateTime now);
  // Moves the time and the tick count forward together.
  void AdvanceSeconds(std::int64_t seconds);
  void AdvanceTicks(std::int64_t ticks);
  // Replaces the zone; the moment stays the same.
  void SetZone(std::shared_ptr<const TimeZone> zone);
  void SetTickCount(std::int32_t ticks) { tickCount_.store(ticks); }

 private:
  mutable std::mutex mutex_;
  DateTime now_;
  std::shared_ptr<const TimeZone> zone_;
  // Zones replaced by SetZone stay alive, so a reference handed out by Zone() never dangles.
  std::vector<std::shared_ptr<const TimeZone>> retired_;
  std::atomic<std::int32_t> tickCount_{0};
};

}  // namespace tiko

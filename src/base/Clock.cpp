/*
 * Supplies the current time either from the system's clocks or from a stored moment that moves
 * only when told. The manual clock keeps that moment in UTC and guards it and the zone with one
 * mutex; its tick count is a separate atomic. The constructors refuse a null zone, so Zone can
 * dereference without a check.
 */
#include "base/Clock.h"

#include <chrono>

#include "base/Errors.h"

namespace tiko {

SystemClock::SystemClock() : SystemClock(TimeZone::SystemDefault()) {}

SystemClock::SystemClock(std::shared_ptr<const TimeZone> zone) : zone_(std::move(zone)) {
  if (!zone_) throw ArgumentError("A clock needs a time zone.");
}

DateTime SystemClock::UtcNow() const { return DateTime::FromSystemTime(std::chrono::system_clock::now()); }

std::int32_t SystemClock::TickCount() const {
  // The steady clock does not jump when the system's wall time is changed.
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return WrapTickCount(static_cast<std::uint64_t>(ms));
}

ManualClock::ManualClock(DateTime utcNow, std::shared_ptr<const TimeZone> zone) : zone_(std::move(zone)) {
  if (!zone_) throw ArgumentError("A clock needs a time zone.");
  Set(utcNow);
}

DateTime ManualClock::UtcNow() const {
  std::lock_guard lock(mutex_);
  return now_;
}

const TimeZone& ManualClock::Zone() const {
  std::lock_guard lock(mutex_);
  return *zone_;
}

void ManualClock::Set(DateTime now) {
  std::lock_guard lock(mutex_);
  now_ = now.ToUniversalTime(*zone_);
}

void ManualClock::AdvanceTicks(std::int64_t ticks) {
  {
    std::lock_guard lock(mutex_);
    now_ = now_.AddTicks(ticks);
  }
  auto ms = ticks / kTicksPerMillisecond;
  // Only the low 32 bits are kept: 30 days are 2592000000 ms, passed on as -1702967296.
  tickCount_.store(AddTickCount(tickCount_.load(),
                                static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)))));
}

void ManualClock::AdvanceSeconds(std::int64_t seconds) {
  // Tested before multiplying, so the product cannot overflow.
  if (seconds > kMaxTicks / kTicksPerSecond || seconds < -kMaxTicks / kTicksPerSecond) {
    throw ArgumentOutOfRange("seconds", "The added time leaves the representable range.");
  }
  AdvanceTicks(seconds * kTicksPerSecond);
}

void ManualClock::SetZone(std::shared_ptr<const TimeZone> zone) {
  if (!zone) throw ArgumentError("A clock needs a time zone.");
  std::lock_guard lock(mutex_);
  // The old zone is stored before zone_ is overwritten.
  retired_.push_back(std::move(zone_));
  zone_ = std::move(zone);
}

}  // namespace tiko

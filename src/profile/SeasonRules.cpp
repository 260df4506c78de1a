/*
 * Derives seasons, tiers and rewards by plain arithmetic, with no stored state. Number turns a
 * moment into a season and Start and End turn a season back into moments, all counted from
 * Anchor(), so a change to the anchor or to Days moves the seasons. RewardRoom decides which tiers
 * give a room, and RewardV and RewardLabel follow it.
 */
#include "profile/SeasonRules.h"

#include <algorithm>
#include <cstdint>

#include "base/TimeZone.h"
#include "core/progression/WeeklyRules.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoRun.h"

namespace tiko {
namespace {

// Midnight UTC of a day number; days past either end of the calendar are clamped to it.
DateTime DayStart(std::int64_t dayNumber) {
  return DateTime::FromTicks(std::clamp<std::int64_t>(dayNumber, 0, kMaxTicks / kTicksPerDay) * kTicksPerDay,
                             DateTimeKind::Utc);
}

// The rules read every moment as UTC; callers pass UTC moments.
DateTime AsUtc(const DateTime& value) { return value.WithKind(DateTimeKind::Utc); }

std::int32_t CeilDays(std::int64_t ticks) {
  // A started day counts as a whole one, and the clamp comes before the narrowing to 32 bits.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(CeilDiv(ticks, kTicksPerDay), INT32_MIN, INT32_MAX));
}

}  // namespace

DateTime SeasonRules::Anchor() { return DateTime::FromParts(2026, 11, 9, 0, 0, 0, DateTimeKind::Utc); }

std::int32_t SeasonRules::Number(const DateTime& utc) {
  std::int64_t days = AsUtc(utc).DayNumber() - Anchor().DayNumber();
  // Days 0 to 27 after the anchor give season 1 and day 28 gives season 2. Earlier days give zero
  // or less and are raised to 1.
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, FloorDiv(days, Days) + 1));
}

DateTime SeasonRules::Start(std::int32_t season) {
  // For season 1 this is anchor + 28 - 28, the anchor itself. The product is 64-bit, so large
  // season numbers don't overflow.
  return DayStart(Anchor().DayNumber() + std::int64_t{Days} * season - Days);
}

// The largest season number is kept as it is, because adding 1 would overflow.
DateTime SeasonRules::End(std::int32_t season) { return Start(season == INT32_MAX ? season : season + 1); }

std::string_view SeasonRules::Name(std::int32_t season) {
  // Names repeat after the sixth: season 7 gives (7 - 1) % 6 = 0, the first name again.
  return Names[static_cast<std::size_t>((std::max(1, season) - 1) % static_cast<std::int32_t>(Names.size()))];
}

std::int32_t SeasonRules::DaysLeft(const DateTime& utc) {
  return std::max(0, CeilDays(TicksBetween(AsUtc(utc), End(Number(utc)))));
}

std::int32_t SeasonRules::Tier(std::int32_t points) { return std::min(Tiers, std::max(0, points) / PointsPerTier); }

std::string_view SeasonRules::RewardRoom(std::int32_t tier) {
  if (tier == 10) return "buehne";
  if (tier == 30) return "dach";
  return {};
}

std::int32_t SeasonRules::RewardV(std::int32_t tier) {
  // The room check must come first, since tiers 10 and 30 are also multiples of 5. Otherwise tier
  // 7 pays 10 V and tier 25 pays 2 × 25 + 20 = 70 V.
  if (!RewardRoom(tier).empty()) return 0;
  if (tier % 5 != 0) return 10;
  return 2 * std::clamp(tier, -Tiers, Tiers) + 20;
}

std::int32_t SeasonRules::RoomFallbackV(std::int32_t tier) {
  if (tier == 10) return 60;
  if (tier == 30) return 100;
  return 0;
}

std::int32_t SeasonRules::TotalV() {
  std::int32_t sum = 0;
  // The 24 plain tiers pay 240 V and tiers 5, 15, 20 and 25 pay 30, 50, 60 and 70 V, 450 in all;
  // room tiers add nothing.
  for (std::int32_t tier = 1; tier <= Tiers; ++tier) sum += RewardV(tier);
  return sum;
}

std::string SeasonRules::RewardLabel(std::int32_t tier) {
  std::string_view room = RewardRoom(tier);
  if (!room.empty()) {
    const ListeningRoom* found = TikoListeningRooms::Find(room);
    // A room id missing from the table is shown as the id itself.
    return "Hörraum „" + (found ? found->Name : std::string(room)) + "“";
  }
  return "+" + std::to_string(RewardV(tier)) + " V";
}

std::int32_t SeasonRules::RunPoints(const TikoRun* run, bool gig) {
  // Written as a negated comparison so that a NaN accuracy is rejected too.
  if (!run || run->aborted || !(run->accuracy >= 50)) return 0;
  std::int64_t hits = std::int64_t{run->perfectPlus} + run->perfect + run->good;
  if (hits == 0) return 0;
  // Weekly V without a goal count still counts as one goal.
  std::int64_t goals = std::max<std::int64_t>(run->weeklyGoalsDone, run->weeklyV > 0 ? 1 : 0);
  // A gig with one goal and medal 3 gives 30 + 15 + 40 = 85 points.
  std::int64_t points = 30 * goals + 5 * std::clamp(run->medal, 0, 4) + (gig ? 40 : 20);
  return static_cast<std::int32_t>(std::min<std::int64_t>(points, INT32_MAX));
}

std::int32_t SeasonRules::RadioPoints(std::int32_t activeMinutes) {
  // The cap of 120 is reached after 15 minutes; negative minutes count as 0.
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(RadioCap, std::int64_t{RadioPerMinute} * std::max(0, activeMinutes)));
}

std::int32_t SeasonWeekRules::DaysLeft(const DateTime& utc) {
  DateTime moment = AsUtc(utc);
  DateTime next = DayStart(WeeklyRules::Start(moment, *TimeZone::Utc()).DayNumber() + 7);
  return std::max(1, CeilDays(TicksBetween(moment, next)));
}

}  // namespace tiko

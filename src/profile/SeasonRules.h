#pragma once
// The free season pass: 28-day seasons counted from a fixed UTC anchor, season points (SP) from
// runs and radio listening, 100 SP per tier up to 30 tiers, and what each tier pays.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Time.h"

namespace tiko {

struct TikoRun;

struct SeasonRules {
  static constexpr std::int32_t Tiers = 30;
  static constexpr std::int32_t PointsPerTier = 100;
  static constexpr std::int32_t Days = 28;
  static constexpr std::int32_t FirstOfDay = 20;
  static constexpr std::int32_t RadioPerMinute = 8;
  static constexpr std::int32_t RadioCap = 120;
  static constexpr std::array<std::string_view, 6> Names = {"Goldene Nächte", "Neon-Regen",        "Glut & Asche",
                                                            "Kristallklang",  "Mitternachtsbühne", "Echo der Stadt"};
  // 2026-11-09 00:00 UTC, the first day of season 1.
  static DateTime Anchor();

  // The season of a UTC moment (an unspecified one is taken as UTC); 1 for every moment before the
  // anchor.
  static std::int32_t Number(const DateTime& utc);
  static DateTime Start(std::int32_t season);
  static DateTime End(std::int32_t season);
  static std::string_view Name(std::int32_t season);
  // Whole days until the end of the moment's season, rounded up, at least 0.
  static std::int32_t DaysLeft(const DateTime& utc);
  static std::int32_t Tier(std::int32_t points);
  // The room a tier gives; empty for tiers that pay V.
  static std::string_view RewardRoom(std::int32_t tier);
  static std::int32_t RewardV(std::int32_t tier);
  // V in place of a room tier's room when the player owns it already.
  static std::int32_t RoomFallbackV(std::int32_t tier);
  static std::int32_t TotalV();
  static std::string RewardLabel(std::int32_t tier);
  // SP of a finished run or daily gig; 0 for none, an aborted run, below 50 % or without a hit.
  static std::int32_t RunPoints(const TikoRun* run, bool gig);
  static std::int32_t RadioPoints(std::int32_t activeMinutes);
};

// The weekly goals' share of the season pass and the week bonus.
struct SeasonWeekRules {
  static constexpr std::int32_t GoalPoints = 30;
  static constexpr std::int32_t RadioPoints = 40;
  static constexpr double RadioSeconds = 180;
  static constexpr std::int32_t BonusV = 20;
  static constexpr std::array<std::string_view, 3> Labels = {"3 verschiedene Songs ab 50 %", "Songs aus 2 Genres",
                                                             "1 Song fehlerfrei"};
  // Whole days until the next week begins, rounded up, at least 1.
  static std::int32_t DaysLeft(const DateTime& utc);
};

}  // namespace tiko

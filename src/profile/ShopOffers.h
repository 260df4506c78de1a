#pragma once
// The weekly discounted shop offer: a fixed rotation over every priced style item and room that
// steps seven entries further each Monday 00:00 UTC.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Time.h"

namespace tiko {

struct ShopOffers {
  static constexpr std::int32_t DiscountPercent = 30;
  // Monday 2026-01-05 00:00 UTC, the first day of rotation week 0.
  static DateTime Anchor();

  // Every offer key in rotation order: priced style keys, then "room:" + priced room ids.
  static const std::vector<std::string>& List();
  // This week's offer key; utc is a UTC moment (an unspecified one is taken as UTC).
  static std::string Key(const DateTime& utc);
  static bool IsRoom(std::string_view key);
  // The full price; 0 when the key names nothing.
  static std::int32_t BaseCost(std::string_view key);
  // 70 % of the full price in whole steps of 5 V, at least 5.
  static std::int32_t Price(std::string_view key);
  static std::string Name(std::string_view key);
  static std::string Group(std::string_view key);
  // Whole days until the offer changes, rounded up, at least 1.
  static std::int32_t DaysLeft(const DateTime& utc);
};

}  // namespace tiko

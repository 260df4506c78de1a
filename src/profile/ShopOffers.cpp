/*
 * Chooses one offer per week from the paid styles and rooms, and gives its price and texts by key.
 * Key works only from the moment and List(), so the same week yields the same offer with nothing
 * saved. IsRoom decides whether the other methods look a key up among the rooms or the styles.
 */
#include "profile/ShopOffers.h"

#include <cmath>

#include "base/Numbers.h"
#include "base/TimeZone.h"
#include "core/progression/WeeklyRules.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoListeningRooms.h"

namespace tiko {
namespace {

constexpr std::string_view kRoomPrefix = "room:";

DateTime WeekOf(const DateTime& utc) { return WeeklyRules::Start(utc, *TimeZone::Utc()); }

// Call this only after IsRoom: the prefix length is cut off unchecked, and substr throws on a
// shorter key.
const ListeningRoom* RoomOf(std::string_view key) { return TikoListeningRooms::Find(key.substr(kRoomPrefix.size())); }

}  // namespace

DateTime ShopOffers::Anchor() { return DateTime::FromParts(2026, 1, 5, 0, 0, 0, DateTimeKind::Utc); }

const std::vector<std::string>& ShopOffers::List() {
  // Styles come first, then rooms, each in table order. Position and list size determine the
  // weekly offer, so adding or moving a paid item changes the schedule.
  static const std::vector<std::string> list = [] {
    std::vector<std::string> keys;
    for (const BackstageItem& item : BackstageStyles::All())
      if (item.Cost > 0) keys.push_back(item.Key());
    for (const ListeningRoom& room : TikoListeningRooms::All())
      if (room.Cost > 0) keys.push_back(std::string(kRoomPrefix) + room.Id);
    return keys;
  }();
  return list;
}

std::string ShopOffers::Key(const DateTime& utc) {
  std::int64_t days = FloorDiv(TicksBetween(Anchor(), WeekOf(utc)), kTicksPerDay);
  std::int64_t week = FloorDiv(days, 7);
  auto n = static_cast<std::int64_t>(List().size());
  // Moves seven places per week, so neighbouring weeks show items far apart in the list. With 20
  // entries, weeks 0 to 3 would give 0, 7, 14 and 1. Adding n handles weeks before the anchor:
  // week -1 gives -7, then 13.
  std::int64_t index = ((week * 7) % n + n) % n;
  return List()[static_cast<std::size_t>(index)];
}

bool ShopOffers::IsRoom(std::string_view key) { return key.starts_with(kRoomPrefix); }

std::int32_t ShopOffers::BaseCost(std::string_view key) {
  if (IsRoom(key)) {
    const ListeningRoom* room = RoomOf(key);
    return room ? room->Cost : 0;
  }
  const BackstageItem* item = BackstageStyles::Find(key);
  return item ? item->Cost : 0;
}

std::int32_t ShopOffers::Price(std::string_view key) {
  std::int64_t discounted = static_cast<std::int64_t>(BaseCost(key)) * (100 - DiscountPercent);
  // Single precision, as the prices were always computed; halves go to the even step.
  float steps = static_cast<float>(discounted) / 100.0f / 5.0f;
  // Prices are multiples of 5: a discounted 42.5 is 8.5 steps, which rounds to 8 and gives 40.
  auto price = static_cast<std::int32_t>(RoundHalfEven(static_cast<double>(steps))) * 5;
  // The floor also applies to an unknown key, whose base cost is 0.
  return std::max(5, price);
}

std::string ShopOffers::Name(std::string_view key) {
  if (IsRoom(key)) {
    const ListeningRoom* room = RoomOf(key);
    return "Hörraum \u201E" + (room ? room->Name : std::string()) + "\u201C";
  }
  // An unknown style key is shown as it is, while an unknown room leaves the quotation marks
  // empty.
  if (const BackstageItem* item = BackstageStyles::Find(key)) return item->Name;
  return std::string(key);
}

std::string ShopOffers::Group(std::string_view key) {
  if (IsRoom(key)) return "Hörraum";
  const BackstageItem* item = BackstageStyles::Find(key);
  if (!item) return "Stil";
  if (item->Group == "note") return "Kacheln";
  if (item->Group == "pad") return "Pads";
  if (item->Group == "hit") return "Glow & Licht";
  if (item->Group == "finish") return "Licht & Finish";
  return "Stil";
}

std::int32_t ShopOffers::DaysLeft(const DateTime& utc) {
  std::int64_t left = TicksBetween(utc, WeekOf(utc).AddDays(7));
  // Adding a day less one tick rounds up, so a single remaining tick still counts as one day.
  std::int64_t days = FloorDiv(left + kTicksPerDay - 1, kTicksPerDay);
  return static_cast<std::int32_t>(std::max<std::int64_t>(1, days));
}

}  // namespace tiko

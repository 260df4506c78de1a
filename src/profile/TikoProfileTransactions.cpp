// Purchases and equipment: every change that moves V runs all or nothing.

#include <algorithm>

#include "base/Clock.h"
#include "base/Numbers.h"
#include "core/progression/BackstageRules.h"
#include "core/progression/CurrencyRules.h"
#include "profile/BackstageStyles.h"
#include "profile/ShopOffers.h"
#include "profile/TextLists.h"
#include "profile/TikoListeningRooms.h"
#include "profile/TikoProfile.h"
#include "profile/TikoProfileSnapshot.h"

namespace tiko {
namespace {

constexpr std::string_view kRoomPrefix = "room:";

}  // namespace

// Without a clock of its own, a profile uses one function-local SystemClock, so the returned
// reference outlives the call.
const Clock& TikoProfile::TimeSource() const {
  static const SystemClock system;
  return clock_ ? *clock_ : system;
}

// Runs the change and the save under one guard: an exception from either puts the stored fields
// back and travels on to the caller. The result is therefore true or an exception, never false.
// With persist false nothing is written here, and a later failed save is outside this guard.
bool TikoProfile::BackstageTransaction(const std::function<void()>& change, bool persist) {
  TikoProfileSnapshot::Guard(*this, nullptr, [&] {
    change();
    if (persist) Save();
  });
  return true;
}

// Free styles count as owned without an entry in unlockedCosmetics, so the list alone does not
// tell what the player may equip.
bool TikoProfile::Owns(std::string_view styleKey) const {
  return BackstageStyles::Free(styleKey) || ListContains(unlockedCosmetics, styleKey);
}

bool TikoProfile::EncoreOpen(std::string_view song) const { return ListContains(encoreSongs, song); }

// An id without a room behind it is not owned even when unlockedRooms lists it; a room that costs
// nothing needs no entry.
bool TikoProfile::OwnsRoom(std::string_view roomId) const {
  const ListeningRoom* room = TikoListeningRooms::Find(roomId);
  if (!room) return false;
  return room->Cost <= 0 || ListContains(unlockedRooms, roomId);
}

// An equipped room that is unknown or not owned is replaced in the answer only; equippedRoom
// itself keeps its value.
std::string TikoProfile::ActiveRoom() const { return OwnsRoom(equippedRoom) ? equippedRoom : "studio"; }

bool TikoProfile::OwnsOffer(std::string_view offerKey) const {
  // "room:studio" is looked up as the room "studio"; a key without the prefix is taken as a style
  // key.
  if (offerKey.starts_with(kRoomPrefix)) return OwnsRoom(offerKey.substr(kRoomPrefix.size()));
  return Owns(offerKey);
}

bool TikoProfile::BuyCosmetic(const std::string& styleKey, bool persist) {
  const BackstageItem* item = BackstageStyles::Find(styleKey);
  // All refusals come before the transaction, so false means nothing was changed or saved. Having
  // exactly the cost available is enough. Owns also covers free styles, which therefore cannot be
  // bought.
  if (!item || Owns(styleKey) || ArenaAvailableV() < item->Cost) return false;
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, item->Cost);
        unlockedCosmetics.push_back(styleKey);
      },
      persist);
}

bool TikoProfile::EquipCosmetic(const std::string& styleKey, bool persist) {
  const BackstageItem* item = BackstageStyles::Find(styleKey);
  if (!item || !Owns(styleKey)) return false;
  return BackstageTransaction(
      [&] {
        // A note style fills two slots, the skin and the card frame. An item of a group not listed
        // here changes no slot, yet the call still claims achievements, saves and returns true.
        if (item->Group == "note") {
          equippedNoteSkin = item->Id;
          equippedCardFrame = item->Id;
        } else if (item->Group == "pad") {
          equippedPadSkin = item->Id;
        } else if (item->Group == "hit") {
          equippedHitEffect = item->Id;
        } else if (item->Group == "finish") {
          equippedFinish = item->Id;
        }
        // Claimed inside the transaction, after the slot is set, so that a failed save also undoes
        // what the claim did to stored fields.
        ClaimAchievements();
      },
      persist);
}

bool TikoProfile::BuyRoom(const std::string& roomId, bool persist) {
  const ListeningRoom* room = TikoListeningRooms::Find(roomId);
  // OwnsRoom is already true for rooms that cost nothing, so only priced rooms get past this line.
  if (!room || OwnsRoom(roomId) || ArenaAvailableV() < room->Cost) return false;
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, room->Cost);
        unlockedRooms.push_back(roomId);
      },
      persist);
}

bool TikoProfile::EquipRoom(const std::string& roomId, bool persist) {
  if (!OwnsRoom(roomId)) return false;
  return BackstageTransaction([&] { equippedRoom = roomId; }, persist);
}

bool TikoProfile::BuyWeeklyOffer(const DateTime& utc, bool persist) {
  // The key is worked out once, so the ownership check, the price and the unlocked item all belong
  // to the same offer.
  std::string key = ShopOffers::Key(utc);
  std::int32_t price = ShopOffers::Price(key);
  if (ShopOffers::BaseCost(key) <= 0 || OwnsOffer(key) || ArenaAvailableV() < price) return false;
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, price);
        // Rooms are stored by bare id because OwnsRoom searches for that: "room:x" goes into
        // unlockedRooms as "x". Styles keep their whole key.
        if (ShopOffers::IsRoom(key))
          unlockedRooms.push_back(key.substr(kRoomPrefix.size()));
        else
          unlockedCosmetics.push_back(key);
      },
      persist);
}

bool TikoProfile::BuyEncore(const std::string& song, bool persist) {
  // The song must be in the catalog, mastered and without an open encore before the price is even
  // compared.
  if (!CatalogSong(song) || !Mastered(song) || EncoreOpen(song) || ArenaAvailableV() < BackstageRules::EncoreCost)
    return false;
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, BackstageRules::EncoreCost);
        encoreSongs.push_back(song);
      },
      persist);
}

bool TikoProfile::BuyVip(const std::string& song, const std::string& step, bool persist) {
  if (!CatalogSong(song)) return false;
  if (step != "full" && step != "normal" && step != "hard") return false;
  // Each step is bought separately and stored as song id, colon and step, for example "x:hard" for
  // the song "x".
  std::string stage = song + ":" + step;
  if (ListContains(vipStages, stage) || ArenaAvailableV() < BackstageRules::VipCost) return false;
  // Normal asks CanPlay for difficulty 1 and hard for 2, while full has its own test. A step that
  // is already playable is refused, so no V is spent on it.
  bool open = step == "full" ? CanPlayFull(song) : CanPlay(song, step == "normal" ? 1 : 2);
  if (open) return false;
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, BackstageRules::VipCost);
        vipStages.push_back(stage);
        // The song may already be listed from another step bought earlier, hence no plain
        // push_back.
        AppendOnce(openedSongs, song);
      },
      persist);
}

bool TikoProfile::SpendRevive(const std::string& transactionKey, std::int32_t used, bool persist) {
  // The key ties the payment to one revive: a repeated call with a marked key returns false and
  // charges nothing. An empty key could not tell two revives apart.
  if (transactionKey.empty() || Marked(transactionKey)) return false;
  std::int32_t cost = CurrencyRules::ReviveCost(used);
  if (ArenaAvailableV() < cost) return false;
  // The snapshot frame undoes both changes on a failed save, the ledger index included.
  return BackstageTransaction(
      [&] {
        vBalance = CheckedSub(vBalance, cost);
        Mark(transactionKey);
      },
      persist);
}

}  // namespace tiko

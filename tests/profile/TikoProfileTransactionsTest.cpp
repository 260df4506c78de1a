/*
 * Exercises the ways a profile gains and loses V: shop purchases, arena actions, competition
 * rewards, lounge sessions and the wish slot. Every test builds its own ProfileAt, sets fields
 * directly, calls the operation and then checks its result and the balance, which starts at 30.
 * Arena actions take two steps: BeginArena reserves the cost, then SettleArena books it against a
 * matching receipt or RejectArena drops it. Tests that inject a failed save pass true as the last
 * argument, expect IoError and check that the profile still holds its earlier state.
 */
#include <gtest/gtest.h>

#include "base/Log.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaRules.h"
#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/LiveLoungeSession.h"
#include "profile/BackstageStyles.h"
#include "profile/ProfileTestClock.h"
#include "profile/ProfileTestData.h"
#include "profile/ShopOffers.h"
#include "profile/TikoListeningRooms.h"

namespace tiko {
namespace {

using test::ProfileAt;

// Picks a real catalog entry, so the tests don't depend on particular ids or prices. Entries
// costing 0 are skipped because buying a free item is refused. The returned reference outlives the
// loop, so All() has to hand out storage that lives on. Throwing makes a group without priced
// items fail the test at once.
const BackstageItem& PricedItem(std::string_view group) {
  for (const BackstageItem& item : BackstageStyles::All())
    if (item.Group == group && item.Cost > 0) return item;
  throw std::logic_error("no priced item");
}

const ListeningRoom& PricedRoom() {
  for (const ListeningRoom& room : TikoListeningRooms::All())
    if (room.Cost > 0) return room;
  throw std::logic_error("no priced room");
}

// Shared by Request and, by default, Receipt, so a receipt built without an explicit tx matches
// the pending action.
constexpr const char* kTx = "0123456789abcdef0123456789abcdef";

ArenaSubmission Request(std::string run = "run-1") {
  ArenaSubmission request;
  request.tx = kTx;
  request.run = std::move(run);
  request.alias = "Flow-Artist";
  request.song = "ketra-lom";
  return request;
}

// Builds an accepted receipt. The cost has to equal what BeginArena reserved, or SettleArena
// refuses it.
ArenaReceipt Receipt(int cost, int reward, std::string tx = kTx) {
  ArenaReceipt receipt;
  receipt.ok = true;
  receipt.tx = std::move(tx);
  receipt.cost = cost;
  receipt.reward = reward;
  receipt.chat = "posted";
  return receipt;
}

// Runs the same failing transaction once for each of three points in the file write, with a fresh
// profile each time, because a rollback has to work however far the write got.
TEST(BackstageTransaction, FailedSaveRestoresEveryFieldInPlace) {
  for (AtomicWriteStep step :
       {AtomicWriteStep::NextWritten, AtomicWriteStep::PreviousCopied, AtomicWriteStep::Replaced}) {
    ProfileAt at;
    test::Populate(at.profile);
    at.profile.Save();
    std::string before = at.Text();
    // The address is kept as well as the text: rollback must refill the existing vector, not swap
    // in another object, or references held elsewhere would dangle.
    const auto* listBefore = &at.profile.unlockedCosmetics;
    at.FailSavesAt(step);
    EXPECT_THROW(at.profile.BackstageTransaction(
                     [&] {
                       // Changes a number, a list and a mark, so that a rollback which forgets one
                       // kind of state shows up.
                       at.profile.vBalance = 1;
                       at.profile.unlockedCosmetics.clear();
                       at.profile.Mark("new-key");
                     },
                     true),
                 IoError);
    EXPECT_EQ(at.Text(), before);
    EXPECT_EQ(&at.profile.unlockedCosmetics, listBefore);
    EXPECT_FALSE(at.profile.Marked("new-key"));
  }
}

// Free items count as owned from the start, so buying is refused while equipping works, and the
// balance stays at 30.
TEST(Purchases, FreeItemIsOwnedAndCannotBeBoughtButEquips) {
  ProfileAt at;
  EXPECT_FALSE(at.profile.BuyCosmetic("note:classic", false));
  EXPECT_TRUE(at.profile.EquipCosmetic("note:classic", false));
  EXPECT_EQ(at.profile.vBalance, 30);
}

TEST(Purchases, ExactCostLeavesZeroAndAReservationBlocks) {
  const BackstageItem& item = PricedItem("note");
  ProfileAt at;
  at.profile.vBalance = item.Cost;
  EXPECT_TRUE(at.profile.BuyCosmetic(item.Key(), true));
  EXPECT_EQ(at.profile.vBalance, 0);
  EXPECT_TRUE(at.profile.Owns(item.Key()));
  EXPECT_FALSE(at.profile.BuyCosmetic(item.Key(), true));

  ProfileAt reserved;
  // The reservation takes 20 from Cost + 19, leaving Cost - 1 available. The raw balance would
  // cover the item, so the refusal shows that purchases are checked against ArenaAvailableV and
  // not vBalance.
  reserved.profile.vBalance = item.Cost + 19;
  reserved.profile.arenaPending = {"wish", "{}", kTx, 20};
  EXPECT_EQ(reserved.profile.ArenaAvailableV(), item.Cost - 1);
  EXPECT_FALSE(reserved.profile.BuyCosmetic(item.Key(), false));
}

TEST(Purchases, EquippingTheFirstBoughtItemGrantsTheStyleTrophyAllOrNothing) {
  const BackstageItem& item = PricedItem("note");
  ProfileAt at;
  // Ownership is set directly, so the balance is still 30 when the item is equipped.
  at.profile.unlockedCosmetics = {item.Key()};
  at.profile.Save();
  std::string before = at.Text();
  at.FailSavesAt(AtomicWriteStep::NextWritten);
  EXPECT_THROW(at.profile.EquipCosmetic(item.Key(), true), IoError);
  EXPECT_EQ(at.Text(), before);

  // Replaces the failing observer, so the same call can now save and succeed.
  at.profile.ObserveSaves({});
  EXPECT_TRUE(at.profile.EquipCosmetic(item.Key(), true));
  EXPECT_EQ(at.profile.equippedNoteSkin, item.Id);
  EXPECT_EQ(at.profile.equippedCardFrame, item.Id);
  // The trophy adds 20 V to the starting 30. The failed attempt above must not have left the
  // trophy behind, or this payment would be missing.
  EXPECT_EQ(at.profile.vBalance, 50);
  EXPECT_EQ(at.profile.achievements, std::vector<std::string>{"style"});
}

TEST(Purchases, RoomsAndTheWeeklyOffer) {
  const ListeningRoom& room = PricedRoom();
  ProfileAt at;
  at.profile.vBalance = 10000;
  // Equipping is refused before the purchase even though the balance is ample: ownership decides,
  // not V.
  EXPECT_FALSE(at.profile.EquipRoom(room.Id, false));
  EXPECT_TRUE(at.profile.BuyRoom(room.Id, false));
  EXPECT_FALSE(at.profile.BuyRoom(room.Id, false));
  EXPECT_TRUE(at.profile.EquipRoom(room.Id, false));
  EXPECT_EQ(at.profile.ActiveRoom(), room.Id);
  EXPECT_FALSE(at.profile.BuyRoom("no-such-room", false));

  // Find a week whose offer is a room, buy it, and see that the same week refuses a second time.
  DateTime week = ShopOffers::Anchor();
  // Steps a week at a time past cosmetic offers and past rooms already owned, since an owned room
  // would make the purchase below fail. The loop relies on the schedule reaching an unowned room.
  while (!ShopOffers::IsRoom(ShopOffers::Key(week)) || at.profile.OwnsOffer(ShopOffers::Key(week)))
    week = week.AddDays(7);
  std::string key = ShopOffers::Key(week);
  std::int32_t before = at.profile.vBalance;
  EXPECT_TRUE(at.profile.BuyWeeklyOffer(week, false));
  EXPECT_EQ(at.profile.vBalance, before - ShopOffers::Price(key));
  // Drops the five-character prefix of the offer key to get the bare room id. The next check makes
  // sure a room offer isn't also filed among the cosmetics.
  EXPECT_TRUE(at.profile.OwnsRoom(key.substr(5)));
  EXPECT_EQ(std::count(at.profile.unlockedCosmetics.begin(), at.profile.unlockedCosmetics.end(), key), 0);
  EXPECT_FALSE(at.profile.BuyWeeklyOffer(week, false));
}

// The refusals separate the two conditions: first a catalog song without a record, then a song
// outside the catalog. The accepted purchase takes 75 of 100 V, and a second one is refused
// because the encore is already open.
TEST(Purchases, EncoreNeedsACatalogSongThatIsMastered) {
  ProfileAt at;
  Catalog catalog;
  catalog.songs = {test::MakeSong("ketra-lom")};
  at.profile.UseCatalog(&catalog);
  at.profile.vBalance = 100;
  EXPECT_FALSE(at.profile.BuyEncore("ketra-lom", false));
  at.profile.records = {test::MakeRecord("ketra-lom:normal:r1:score-5", 96, 3)};
  EXPECT_FALSE(at.profile.BuyEncore("vind-rost", false));
  EXPECT_TRUE(at.profile.BuyEncore("ketra-lom", false));
  EXPECT_EQ(at.profile.vBalance, 25);
  EXPECT_TRUE(at.profile.EncoreOpen("ketra-lom"));
  EXPECT_FALSE(at.profile.BuyEncore("ketra-lom", false));
}

TEST(Purchases, VipOpensALockedStageAndTheSong) {
  ProfileAt at;
  Catalog catalog;
  catalog.songs = {test::MakeSong("orvan")};
  at.profile.UseCatalog(&catalog);
  at.profile.vBalance = 100;
  EXPECT_FALSE(at.profile.BuyVip("orvan", "extreme", false));
  EXPECT_TRUE(at.profile.BuyVip("orvan", "hard", false));
  // The hard stage costs 40 V, so 100 becomes 60. The purchase also lists the song as opened.
  EXPECT_EQ(at.profile.vBalance, 60);
  EXPECT_TRUE(at.profile.CanPlay("orvan", 2));
  EXPECT_EQ(at.profile.openedSongs, std::vector<std::string>{"orvan"});
  EXPECT_FALSE(at.profile.BuyVip("orvan", "hard", false));
  // Hard opened by medals already: nothing to buy.
  at.profile.records = {test::MakeRecord("orvan:normal:r1:score-5", 90, 2)};
  // Removing the bought stage leaves the medal record as the reason hard can be played. The 60 V
  // left would still cover the price of 40, so the refusal below isn't about money.
  at.profile.vipStages.clear();
  ASSERT_TRUE(at.profile.CanPlay("orvan", 2));
  EXPECT_FALSE(at.profile.BuyVip("orvan", "hard", false));
}

// The price is 5 V times one more than the revive index: 5, 10 and 15 for indexes 0 to 2, which
// leaves 70. The key is marked when paid, so repeating it is refused, and an empty key is refused
// too.
TEST(Purchases, ReviveIsPaidOncePerKeyAndGrowsWithEachRevive) {
  ProfileAt at;
  at.profile.vBalance = 100;
  EXPECT_TRUE(at.profile.SpendRevive("v:revive:r:0", 0, false));
  EXPECT_FALSE(at.profile.SpendRevive("v:revive:r:0", 0, false));
  EXPECT_TRUE(at.profile.SpendRevive("v:revive:r:1", 1, false));
  EXPECT_TRUE(at.profile.SpendRevive("v:revive:r:2", 2, false));
  EXPECT_EQ(at.profile.vBalance, 100 - 5 - 10 - 15);
  EXPECT_FALSE(at.profile.SpendRevive("", 0, false));

  at.profile.Save();
  std::string before = at.Text();
  at.FailSavesAt(AtomicWriteStep::NextWritten);
  EXPECT_THROW(at.profile.SpendRevive("v:revive:r:3", 3, true), IoError);
  EXPECT_EQ(at.Text(), before);
  // The mark has to roll back with the V. If it stayed, a retry with this key would be refused as
  // already paid.
  EXPECT_FALSE(at.profile.Marked("v:revive:r:3"));
}

TEST(Arena, IdentityIsMadeOnceAndPhantomActionsAreDropped) {
  ProfileAt at;
  at.profile.arenaAlias = "";
  // A pending action with an empty payload and a malformed tx can't be completed, yet it would
  // hold back 20 V. Preparing the identity has to clear it.
  at.profile.arenaPending = {"wish", "", "bad", 20};
  // Captures log output while the identity is created; nothing may be logged.
  LogCapture log;
  at.profile.PrepareArenaIdentity(true);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_TRUE(ArenaRules::Id(at.profile.arenaClient));
  EXPECT_EQ(at.profile.arenaToken.size(), 64u);
  EXPECT_EQ(at.profile.arenaAlias, "Flow-Artist");
  EXPECT_EQ(at.profile.arenaPending, ArenaPending{});
  std::string token = at.profile.arenaToken;
  // A second call must keep the existing token, not replace the identity.
  at.profile.PrepareArenaIdentity(false);
  EXPECT_EQ(at.profile.arenaToken, token);
}

TEST(Arena, PendingBountyReservesThenSettlesOnce) {
  ProfileAt at;
  at.profile.vBalance = 40;
  ArenaSubmission request = Request();
  ASSERT_TRUE(at.profile.BeginArena("bounty", &request, false));
  EXPECT_TRUE(at.profile.HasArenaPending());
  // Starting the bounty reserves 30 of the 40 V without touching the balance itself; the deduction
  // happens at settlement.
  EXPECT_EQ(at.profile.ArenaAvailableV(), 10);
  EXPECT_FALSE(at.profile.BeginArena("wish", &request, false));
  // The tx matches but 25 isn't the reserved 30, so the receipt is refused and the action stays
  // pending for the correct one.
  ArenaReceipt wrongCost = Receipt(25, 0);
  EXPECT_FALSE(at.profile.SettleArena(&wrongCost, false));
  ArenaReceipt receipt = Receipt(30, 0);
  EXPECT_TRUE(at.profile.SettleArena(&receipt, false));
  EXPECT_EQ(at.profile.vBalance, 10);
  EXPECT_EQ(at.profile.ArenaAvailableV(), 10);
  ASSERT_EQ(at.profile.arenaHistory.size(), 1u);
  EXPECT_EQ(at.profile.arenaHistory[0].before, 40);
  EXPECT_EQ(at.profile.arenaHistory[0].after, 10);
  EXPECT_EQ(at.profile.arenaHistory[0].change, -30);
  EXPECT_EQ(at.profile.arenaHistory[0].utc, "2026-11-18T12:00:00.0000000Z");
  // Settling cleared the pending action, so replaying the same receipt finds nothing to book.
  EXPECT_FALSE(at.profile.SettleArena(&receipt, false));
}

TEST(Arena, RefusalDropsThePendingActionWithoutV) {
  ProfileAt at;
  at.profile.vBalance = 40;
  ArenaSubmission request = Request();
  ASSERT_TRUE(at.profile.BeginArena("bounty", &request, false));
  at.profile.RejectArena(false);
  EXPECT_FALSE(at.profile.HasArenaPending());
  EXPECT_EQ(at.profile.vBalance, 40);
}

TEST(Arena, AShoutPaysAndMarksTheRunShared) {
  ProfileAt at;
  ArenaSubmission request = Request("shout-run");
  ASSERT_TRUE(at.profile.BeginArena("shout", &request, false));
  ArenaReceipt receipt = Receipt(0, 10);
  EXPECT_TRUE(at.profile.SettleArena(&receipt, false));
  EXPECT_EQ(at.profile.vBalance, 40);
  EXPECT_TRUE(at.profile.ArenaShared("shout-run"));
  // A fresh tx rules out a duplicate transaction as the cause: the refusal comes from the run
  // already being marked as shared.
  request.tx = "fedcba9876543210fedcba9876543210";
  EXPECT_FALSE(at.profile.BeginArena("shout", &request, false));
}

TEST(Arena, WalletKeepsThirtyEntries) {
  ProfileAt at;
  at.profile.vBalance = 0;
  for (int i = 0; i < 31; ++i) {
    ArenaSubmission request = Request("run-" + std::to_string(i));
    // Builds a distinct 32-character tx per round: the last character counts i % 16 and the first
    // i / 16, so 17 starts and ends with 1. The run ids differ as well, because a run can be
    // shouted once.
    request.tx = std::string(31, 'a') + "0123456789abcdef"[i % 16];
    request.tx[0] = "0123456789abcdef"[i / 16];
    ASSERT_TRUE(at.profile.BeginArena("shout", &request, false));
    ArenaReceipt receipt = Receipt(0, 10, request.tx);
    ASSERT_TRUE(at.profile.SettleArena(&receipt, false));
  }
  EXPECT_EQ(at.profile.arenaHistory.size(), 30u);
  // History is newest first. The 31st entry pushes out the oldest, so run-0 is gone and run-1 is
  // last.
  EXPECT_EQ(at.profile.arenaHistory.front().run, "run-30");
  EXPECT_EQ(at.profile.arenaHistory.back().run, "run-1");
}

// If the save fails, neither the deduction nor the removal of the pending action may stick. The
// same receipt can then settle on a second attempt.
TEST(Arena, FailedSettleSaveKeepsTheActionPending) {
  ProfileAt at;
  at.profile.vBalance = 40;
  ArenaSubmission request = Request();
  ASSERT_TRUE(at.profile.BeginArena("bounty", &request, true));
  at.FailSavesAt(AtomicWriteStep::NextWritten);
  ArenaReceipt receipt = Receipt(30, 0);
  EXPECT_THROW(at.profile.SettleArena(&receipt, true), IoError);
  EXPECT_TRUE(at.profile.HasArenaPending());
  EXPECT_EQ(at.profile.vBalance, 40);
  at.profile.ObserveSaves({});
  EXPECT_TRUE(at.profile.SettleArena(&receipt, true));
}

TEST(Arena, CompetitionRewardNeedsAClaimAndPaysOnce) {
  ProfileAt at;
  CompetitionSubmission entry;
  entry.tx = kTx;
  // The same entry is queued twice on purpose: one receipt has to pay once and clear both copies.
  at.profile.competitionPending = {entry, entry};
  CompetitionReceipt receipt;
  receipt.ok = true;
  receipt.tx = kTx;
  receipt.reward = 30;
  EXPECT_FALSE(at.profile.SettleCompetition(&receipt, false));
  receipt.claimed = 1;
  EXPECT_TRUE(at.profile.SettleCompetition(&receipt, false));
  EXPECT_EQ(at.profile.vBalance, 60);
  // Repeating a settled receipt still reports success but adds nothing, so the balance stays at
  // 60.
  EXPECT_TRUE(at.profile.SettleCompetition(&receipt, false));
  EXPECT_EQ(at.profile.vBalance, 60);
  EXPECT_TRUE(at.profile.competitionPending.empty());

  at.profile.competitionPending = {entry, entry};
  at.profile.BackstageCompetitionReject(kTx);
  EXPECT_TRUE(at.profile.competitionPending.empty());
}

LiveLoungeSession CompleteSession(LoungeOrigin origin, double seconds = 60) {
  LiveLoungeSession session(origin, origin == LoungeOrigin::Revive ? "run-7:0" : "", seconds);
  // Up to 700 steps of 0.1 give 70 seconds, enough for a 60-second session with room for rounding.
  // The limit also ends the loop if the session never completes.
  for (int i = 0; i < 700 && !session.Complete(); ++i) session.Advance(0.1, true);
  return session;
}

TEST(Lounge, WalletSessionPaysOnceAndBlocksTenSeconds) {
  ProfileAt at;
  LiveLoungeSession first = CompleteSession(LoungeOrigin::Wallet);
  ASSERT_TRUE(first.Complete());
  EXPECT_TRUE(at.profile.CreditLounge(&first, 1000, false));
  EXPECT_TRUE(first.Claimed());
  EXPECT_EQ(at.profile.vBalance, 30 + first.Credit());
  EXPECT_EQ(at.profile.loungeBalanceBefore, 30);
  EXPECT_EQ(at.profile.loungeLastOrigin, "Wallet");
  // At 2000 the ten-second pause is long over, so this refusal comes from the session being
  // claimed already.
  EXPECT_FALSE(at.profile.CreditLounge(&first, 2000, false));
  LiveLoungeSession second = CompleteSession(LoungeOrigin::Wallet);
  EXPECT_FALSE(at.profile.LoungeAvailable(1009));
  EXPECT_FALSE(at.profile.CreditLounge(&second, 1009, false));
  // The pause runs from the credit at 1000: 1009 is still blocked and 1010 is the first moment
  // allowed.
  EXPECT_TRUE(at.profile.CreditLounge(&second, 1010, false));
}

TEST(Lounge, ReviveSessionGivesAVoucherUsedOnce) {
  ProfileAt at;
  // Puts the wallet pause far beyond the credit time of 1000, to show that it doesn't hold back
  // revive sessions.
  at.profile.loungeNextWalletUtc = 5000;
  LiveLoungeSession session = CompleteSession(LoungeOrigin::Revive);
  EXPECT_TRUE(at.profile.CreditLounge(&session, 1000, false));
  EXPECT_EQ(at.profile.loungeReviveVoucher, "run-7:0");
  // A wrong id is refused and must leave the voucher in place for the matching one.
  EXPECT_FALSE(at.profile.ConsumeLoungeRevive("other", false));
  EXPECT_TRUE(at.profile.ConsumeLoungeRevive("run-7:0", false));
  EXPECT_FALSE(at.profile.ConsumeLoungeRevive("run-7:0", false));
}

TEST(Lounge, ShortSessionsAreNeverCredited) {
  ProfileAt at;
  LiveLoungeSession session = CompleteSession(LoungeOrigin::Wallet, 30);
  EXPECT_FALSE(at.profile.CreditLounge(&session, 1000, false));
  EXPECT_FALSE(at.profile.CreditLounge(nullptr, 1000, false));
}

TEST(Wish, OnlyPricedItemsNotOwnedAndNotAlreadyWished) {
  const BackstageItem& item = PricedItem("pad");
  ProfileAt at;
  EXPECT_FALSE(at.profile.SetWish("note:classic", false));
  EXPECT_TRUE(at.profile.SetWish(item.Key(), false));
  EXPECT_EQ(at.profile.Wish(), BackstageStyles::Find(item.Key()));
  EXPECT_FALSE(at.profile.SetWish(item.Key(), false));
  // Clears the wish first, so that ownership is what causes the next refusal and not the standing
  // wish.
  at.profile.vWish.clear();
  at.profile.unlockedCosmetics = {item.Key()};
  EXPECT_FALSE(at.profile.SetWish(item.Key(), false));
}

}  // namespace
}  // namespace tiko

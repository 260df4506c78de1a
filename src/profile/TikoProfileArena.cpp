// The arena identity and wallet, competition entries, the listening lounge and the saving wish.
// V moves only inside a transaction, so a broken connection or a doubled answer never loses or
// doubles V.

#include <algorithm>
#include <limits>

#include "base/Clock.h"
#include "base/Json.h"
#include "base/Numbers.h"
#include "base/Random.h"
#include "core/online/ArenaReceipt.h"
#include "core/online/ArenaRules.h"
#include "core/online/ArenaSubmission.h"
#include "core/online/CompetitionReceipt.h"
#include "core/online/LiveLoungeSession.h"
#include "profile/BackstageStyles.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr std::size_t kTokenLength = 64;
// The wallet history keeps this many entries, newest first.
constexpr std::size_t kWalletEntries = 30;

// The empty record that a saved file holds when no action was pending counts as none.
bool PendingExists(const ArenaPending& pending) { return !(pending == ArenaPending{}); }

}  // namespace

// Stricter than PendingExists: the kind must have a price, the stored cost must equal it, and the
// id and request must be present. An action that exists but fails here is a phantom, which
// PrepareArenaIdentity clears.
bool TikoProfile::HasArenaPending() const {
  if (!PendingExists(arenaPending)) return false;
  std::int32_t cost = ArenaRules::Cost(arenaPending.kind);
  return ArenaRules::Id(arenaPending.tx) && cost >= 0 && arenaPending.cost == cost && !arenaPending.json.empty();
}

// A pending action reserves its cost without changing the balance: 100 V with 30 pending leaves
// 70. The result never falls below 0.
std::int32_t TikoProfile::ArenaAvailableV() const {
  std::int64_t reserved = HasArenaPending() ? arenaPending.cost : 0;
  return static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t{vBalance} - reserved));
}

bool TikoProfile::ArenaShared(std::string_view runId) const { return Marked("arena:run:" + std::string(runId)); }

void TikoProfile::PrepareArenaIdentity(bool persist) {
  bool phantom = PendingExists(arenaPending) && !HasArenaPending();
  bool identityValid = ArenaRules::Id(arenaClient) && arenaToken.size() == kTokenLength;
  bool aliasSafe = ArenaRules::SafeAlias(arenaAlias);
  // With everything in order no transaction is started, so repeated calls cost little.
  if (identityValid && aliasSafe && !phantom) return;
  BackstageTransaction(
      [&] {
        // BeginArena refuses as long as any pending action exists, so a phantom left here would
        // block new ones.
        if (phantom) arenaPending = ArenaPending{};
        if (!identityValid) {
          // Both come from the system's cryptographic generator; the token is a secret and is never
          // logged.
          arenaClient = NewGuid();
          // The two joined ids must give the length of 64 tested above; otherwise each call would
          // replace the identity again.
          arenaToken = NewGuid() + NewGuid();
        }
        if (!aliasSafe) arenaAlias = std::string(ArenaRules::Aliases[0]);
      },
      persist);
}

// Records the action and its price but takes no V; SettleArena does that once the receipt is
// there. False means that nothing was changed by the checks.
bool TikoProfile::BeginArena(const std::string& kind, const ArenaSubmission* request, bool persist) {
  std::int32_t cost = ArenaRules::Cost(kind);
  if (PendingExists(arenaPending) || cost < 0) return false;
  if (!request || !ArenaRules::Id(request->tx) || !ArenaRules::SafeAlias(request->alias) || vBalance < cost)
    return false;
  // A run can be shared only once; SettleArena sets the mark that is read here.
  if (kind == "shout" && ArenaShared(request->run)) return false;
  std::string json = JsonWrite(*request);
  return BackstageTransaction([&] { arenaPending = ArenaPending{kind, json, request->tx, cost}; }, persist);
}

// Applies the receipt of the pending action: cost, reward, marks, history and the end of the
// pending state go into a single transaction, so they belong together.
bool TikoProfile::SettleArena(const ArenaReceipt* receipt, bool persist) {
  if (!PendingExists(arenaPending) || !receipt) return false;
  // A copy, because the transaction below resets arenaPending.
  const ArenaPending pending = arenaPending;
  if (!ArenaRules::Receipt(pending.kind, receipt->tx, pending.tx, receipt->ok, receipt->cost, receipt->reward))
    return false;
  // The mark stops a receipt that was already applied, and the balance test keeps the subtraction
  // from going below zero.
  if (Marked("arena:tx:" + receipt->tx) || vBalance < receipt->cost) return false;
  // Parsed before the transaction, so an unreadable request throws before V has moved.
  ArenaSubmission request = JsonRead<ArenaSubmission>(pending.json);
  std::string utc = FormatRoundTrip(TimeSource().UtcNow());
  return BackstageTransaction(
      [&] {
        std::int32_t before = vBalance;
        // With 50 V, a cost of 20 and a reward of 5 the balance becomes 35, and the history entry
        // shows a net of -15.
        vBalance = CheckedAdd(CheckedSub(before, receipt->cost), receipt->reward);
        Mark("arena:tx:" + receipt->tx);
        if (pending.kind == "shout") Mark("arena:run:" + request.run);
        ArenaWalletEntry entry{pending.kind,  request.song, utc,      request.run,
                               receipt->chat, before,       vBalance, CheckedSub(receipt->reward, receipt->cost)};
        arenaHistory.insert(arenaHistory.begin(), std::move(entry));
        if (arenaHistory.size() > kWalletEntries) arenaHistory.resize(kWalletEntries);
        arenaPending = ArenaPending{};
      },
      persist);
}

// Needs no refund, since BeginArena only reserved the V. It clears phantoms too.
void TikoProfile::RejectArena(bool persist) {
  if (!PendingExists(arenaPending)) return;
  BackstageTransaction([&] { arenaPending = ArenaPending{}; }, persist);
}

bool TikoProfile::SettleCompetition(const CompetitionReceipt* receipt, bool persist) {
  if (!receipt || !receipt->ok || receipt->cost != 0) return false;
  // The reward is either 0 or exactly 30 with a positive claimed value; 30 with claimed 0 is
  // refused.
  if (receipt->reward != 0 && !(receipt->reward == 30 && receipt->claimed > 0)) return false;
  auto queued = std::find_if(competitionPending.begin(), competitionPending.end(),
                             [&](const CompetitionSubmission& entry) { return entry.tx == receipt->tx; });
  if (queued == competitionPending.end()) return false;
  // Kept as an index, since an iterator would become invalid if the list were reallocated before
  // the erase.
  std::size_t index = static_cast<std::size_t>(queued - competitionPending.begin());
  return BackstageTransaction(
      [&] {
        // The credit depends on Mark, the removal does not: an entry whose tx was already marked
        // leaves the queue without paying again.
        if (Mark("competition:" + receipt->tx)) vBalance = CheckedAdd(vBalance, receipt->reward);
        competitionPending.erase(competitionPending.begin() + static_cast<std::ptrdiff_t>(index));
      },
      persist);
}

// Drops the entry without a credit and passes true for persist, where the other methods leave that
// choice to the caller.
void TikoProfile::BackstageCompetitionReject(const std::string& tx) {
  BackstageTransaction(
      [&] { std::erase_if(competitionPending, [&](const CompetitionSubmission& entry) { return entry.tx == tx; }); },
      true);
}

bool TikoProfile::CreditLounge(LiveLoungeSession* session, std::int64_t utc, bool persist) {
  if (utc < 0 || !session || !session->Complete() || session->Claimed()) return false;
  if (Marked("v:lounge:" + session->Id())) return false;
  bool wallet = session->Origin() == LoungeOrigin::Wallet;
  // The waiting time binds wallet sessions only: a credit at utc 1000 allows the next one from
  // 1010 on, and 1009 is refused.
  if ((wallet && utc < loungeNextWalletUtc) || session->Required() < LiveLoungeSession::PlayerSeconds) return false;
  BackstageTransaction(
      [&] {
        // Must be taken before the credit, as it records the balance from before it.
        loungeBalanceBefore = vBalance;
        vBalance = CheckedAdd(vBalance, session->Credit());
        Mark("v:lounge:" + session->Id());
        loungeLastCredit = session->Credit();
        loungeLastBonus = session->Bonus() ? 5 : 0;
        loungeLastCreditUtc = utc;
        loungeLastOrigin = wallet ? "Wallet" : "Revive";
        if (wallet) {
          // Tested before the addition, because signed overflow is undefined in C++.
          if (utc > std::numeric_limits<std::int64_t>::max() - 10) throw OverflowError();
          loungeNextWalletUtc = utc + 10;
        } else {
          // Revive sessions leave a voucher for their context, which ConsumeLoungeRevive redeems;
          // a new one replaces the last.
          loungeReviveVoucher = session->ReviveContext();
        }
      },
      persist);
  session->MarkClaimed();
  return true;
}

bool TikoProfile::ConsumeLoungeRevive(const std::string& context, bool persist) {
  // A redeemed voucher is empty, so without the first test an empty context would match it.
  if (context.empty() || context != loungeReviveVoucher) return false;
  return BackstageTransaction([&] { loungeReviveVoucher.clear(); }, persist);
}

const BackstageItem* TikoProfile::Wish() const { return BackstageStyles::Find(vWish); }

// Refuses unknown, free and already owned styles as well as the current wish. Only the key is
// stored; no V is set aside.
bool TikoProfile::SetWish(const std::string& styleKey, bool persist) {
  const BackstageItem* item = BackstageStyles::Find(styleKey);
  if (!item || item->Cost == 0 || Owns(styleKey) || vWish == styleKey) return false;
  return BackstageTransaction([&] { vWish = styleKey; }, persist);
}

}  // namespace tiko

#pragma once
// What the online arena may carry: public aliases, the price and payout of each paid action, the
// form of transaction and run ids, and when a server receipt may settle a pending action.
// Nothing here raises: bad input gives false or -1.

#include <array>
#include <string_view>

namespace tiko {

struct ArenaRules {
  // Default aliases; the first is a new profile's alias and the replacement for a refused one.
  static constexpr std::array<std::string_view, 12> Aliases = {
      "Flow-Artist",    "Gold-Echo",  "Nacht-Tiko",   "Vinyl-Flow",   "Studio-Funke", "Beat-Rebell",
      "Rhythmus-Seele", "Licht-Takt", "Buehnen-Echo", "Diamant-Flow", "Bass-Funke",   "Soul-Tiko"};

  static bool SafeAlias(std::string_view alias);
  // V price of an action kind ("wish", "bounty", "shout"); -1 for a kind that is not allowed.
  static int Cost(std::string_view kind);
  // V paid back by an action kind.
  static int Reward(std::string_view kind);
  // Exactly 32 lower-case hex digits: transaction ids, run ids and the arena client id.
  static bool Id(std::string_view id);
  // Whether a server receipt settles the pending action: the server can change neither the price
  // nor the payout, nor settle another transaction.
  static bool Receipt(std::string_view kind, std::string_view tx, std::string_view expected, bool ok, int cost,
                      int reward);
};

}  // namespace tiko

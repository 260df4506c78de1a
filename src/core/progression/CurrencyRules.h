#pragma once
// What V a player starts with and earns from levels, medals and loyalty, and what a revive costs.
// Every sum is checked: a result outside the 32-bit range raises OverflowError.

namespace tiko {

struct CurrencyRules {
  static constexpr int StartingBalance = 30;

  static int Loyalty(int level);
  // Price of the next revive of a run after `used` revives.
  static int ReviveCost(int used);
  // V paid on reaching a level.
  static int LevelReward(int level);
  // V paid for reaching a medal (1..4); 0 for any other value.
  static int MedalReward(int rank);
};

}  // namespace tiko

/*
 * Computes currency prices and rewards from levels, counts and ranks, using checked arithmetic for
 * the products.
 */
#include "core/progression/CurrencyRules.h"

#include <algorithm>

#include "base/Numbers.h"

namespace tiko {

int CurrencyRules::Loyalty(int level) { return CheckedMul(15, std::max(1, level)); }

int CurrencyRules::ReviveCost(int used) { return CheckedAdd(CheckedMul(5, std::max(0, used)), 5); }

int CurrencyRules::LevelReward(int level) {
  if (level % 5 != 0) return 15;
  // Multiples of five pay 50, or 100 from 30 to 50: level 35 pays 100, level 55 pays 50.
  return level >= 30 && level <= 50 ? 100 : 50;
}

int CurrencyRules::MedalReward(int rank) {
  switch (rank) {
    case 1:
      return 5;
    case 2:
      return 10;
    case 3:
      return 20;
    case 4:
      return 35;
    default:
      return 0;
  }
}

}  // namespace tiko

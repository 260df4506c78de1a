/*
 * Turns a run's accuracy and misses into a medal, and accuracy and medal gains into experience,
 * from which the level follows. The functions keep no state, so callers pass in earlier results
 * such as the previous medal.
 */
#include "core/progression/Progression.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Numbers.h"

namespace tiko {

int Progression::Medal(double accuracy, int misses) {
  if (!IsFinite(accuracy)) return 0;
  // A single miss caps the run at gold: 99.5 with one miss gives 3.
  if (accuracy >= 99 && misses == 0) return 4;
  if (accuracy >= 95) return 3;
  if (accuracy >= 85) return 2;
  if (accuracy >= 70) return 1;
  return 0;
}

std::string Progression::MedalName(int medal) {
  if (medal > 3) return "Diamant";
  switch (medal) {
    case 1:
      return "Bronze";
    case 2:
      return "Silber";
    case 3:
      return "Gold";
    default:
      return "Geschafft";
  }
}

int Progression::BetterHitsForMedal(int plus, int perfect, int good, int misses, int medal) {
  std::int64_t n = std::int64_t{plus} + perfect + good + misses;
  if (n <= 0 || medal < 1 || medal > 4) return 0;
  static constexpr double kThresholds[] = {70, 85, 95, 99};
  double need = kThresholds[medal - 1] / 100.0 * static_cast<double>(n) -
                (0.96 * perfect + static_cast<double>(plus) + 0.75 * good);
  std::int64_t answer = 0;
  bool diamond = medal == 4;
  if (diamond) {
    // A diamond allows no miss at all, whatever the accuracy.
    answer = misses;
    need -= misses;
  }
  struct Group {
    std::int64_t count;
    double gain;
  };
  // Largest gain first, so the fewest judgements change. With 90 perfect and 10 good, a diamond
  // lacks 99 - 93.9 = 5.1: all 10 good add 2.5, then 65 perfect add 2.6, which makes 75.
  const Group groups[] = {{diamond ? 0 : misses, 1.00}, {good, 0.25}, {perfect, 0.04}};
  for (const Group& group : groups) {
    // The small allowance keeps rounding noise from asking for one more hit.
    double wanted = std::max(0.0, std::ceil((need - 0.000000001) / group.gain));
    std::int64_t k = wanted < static_cast<double>(group.count) ? static_cast<std::int64_t>(wanted) : group.count;
    answer += k;
    need -= static_cast<double>(k) * group.gain;
  }
  return need <= 0.00000001 ? CheckedToInt32(answer) : -1;
}

int Progression::LevelStart(int level) {
  int l = std::clamp(level, 1, MaxLevel);
  // Level 1 starts at 0, level 2 at 200 and level 3 at 480.
  return (40 * l + 120) * (l - 1);
}

int Progression::Level(int xp) {
  int level = 1;
  while (level < MaxLevel && xp >= LevelStart(level + 1)) ++level;
  return level;
}

int Progression::Reward(double accuracy, bool firstClear, int previousMedal, int newMedal) {
  if (!IsFinite(accuracy) || accuracy <= 0) return 0;
  std::int64_t gained = std::max<std::int64_t>(0, std::int64_t{newMedal} - previousMedal);
  // A first clear at 92.5 that lifts the medal from 0 to 2 earns 50 + 140 + 92 = 282.
  std::int64_t xp = 25 * gained + (firstClear ? 140 : 40) +
                    static_cast<std::int64_t>(RoundHalfEven(std::clamp(accuracy, 0.0, 100.0)));
  return CheckedToInt32(xp);
}

bool Progression::DifficultyOpen(int difficulty, bool legacy, double easyAccuracy, double normalAccuracy,
                                 int hardMedal) {
  if (difficulty == 0) return true;
  // Tested before legacy, which opens the other difficulties but not this one.
  if (difficulty == 3) return hardMedal > 3;
  if (legacy) return true;
  if (difficulty == 1) return easyAccuracy >= 75;
  return normalAccuracy >= 85;
}

}  // namespace tiko

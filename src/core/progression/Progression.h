#pragma once
// Medals, levels and experience: the numbers every finished run is measured by.

#include <string>

namespace tiko {

struct Progression {
  static constexpr int MaxLevel = 1000;

  // Medal of an accuracy in percent: 0 none (a plain clear), 1 bronze, 2 silver, 3 gold, 4 diamond.
  static int Medal(double accuracy, int misses);
  // German name of a medal; anything below bronze reads as a plain clear.
  static std::string MedalName(int medal);
  // Fewest judgements that must become PerfectPlus so the accuracy reaches the medal; -1 when no
  // number of better hits reaches it; 0 for an empty run or a medal outside 1..4.
  static int BetterHitsForMedal(int plus, int perfect, int good, int misses, int medal);
  // Experience at which a level begins (level clamped to 1..1000).
  static int LevelStart(int level);
  // Level of an experience total, 1..1000.
  static int Level(int xp);
  // Experience earned by one run.
  static int Reward(double accuracy, bool firstClear, int previousMedal, int newMedal);
  // Whether a difficulty (0 easy .. 3 extreme) of a song is open.
  static bool DifficultyOpen(int difficulty, bool legacy, double easyAccuracy, double normalAccuracy, int hardMedal);
};

}  // namespace tiko

/*
 * Pins the numbers of the progression system: medals, levels, run rewards, unlocking of
 * difficulties, and the currency and streak tables. Most checks sit right at a threshold, where a
 * changed comparison or rounding mode would show. Sums that do not fit an int must throw instead
 * of wrapping around.
 */
#include "core/progression/Progression.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/Errors.h"
#include "core/progression/BackstageRules.h"
#include "core/progression/CurrencyRules.h"

namespace tiko {
namespace {

// Medals begin at 70, 85, 95 and 99 percent, borders included. Misses matter only for the highest:
// 99 with one miss drops to 3, while 95 keeps 3 despite three misses. Accuracy that is not finite
// earns nothing.
TEST(Progression, MedalEdges) {
  struct Case {
    double accuracy;
    int misses, medal;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (auto c : {Case{98.99, 0, 3}, Case{99, 1, 3}, Case{99, 0, 4}, Case{100, 0, 4}, Case{95, 3, 3}, Case{94.99, 0, 2},
                 Case{85, 0, 2}, Case{84.99, 0, 1}, Case{70, 0, 1}, Case{69.99, 0, 0}, Case{0, 0, 0}, Case{nan, 0, 0},
                 Case{inf, 0, 0}}) {
    EXPECT_EQ(Progression::Medal(c.accuracy, c.misses), c.medal) << c.accuracy << " / " << c.misses;
  }
}

TEST(Progression, MedalNames) {
  EXPECT_EQ(Progression::MedalName(-1), "Geschafft");
  EXPECT_EQ(Progression::MedalName(0), "Geschafft");
  EXPECT_EQ(Progression::MedalName(1), "Bronze");
  EXPECT_EQ(Progression::MedalName(2), "Silber");
  EXPECT_EQ(Progression::MedalName(3), "Gold");
  EXPECT_EQ(Progression::MedalName(4), "Diamant");
  EXPECT_EQ(Progression::MedalName(9), "Diamant");
}

// The first step costs 200 and each later one 80 more: 200, 280, 360, 440. With k = level - 1 this
// is 40k² + 160k, so level 10 starts at 3240 + 1440 = 4680. Levels are held within 1 to 1000.
TEST(Progression, LevelCurve) {
  struct Case {
    int level, start;
  };
  for (auto c : {Case{-5, 0}, Case{1, 0}, Case{2, 200}, Case{3, 480}, Case{4, 840}, Case{5, 1280}, Case{10, 4680},
                 Case{1000, 40079880}, Case{2000, 40079880}}) {
    EXPECT_EQ(Progression::LevelStart(c.level), c.start) << c.level;
  }
  struct XpCase {
    int xp, level;
  };
  for (auto c : {XpCase{-1, 1}, XpCase{0, 1}, XpCase{199, 1}, XpCase{200, 2}, XpCase{479, 2}, XpCase{480, 3},
                 XpCase{40079879, 999}, XpCase{40079880, 1000}, XpCase{std::numeric_limits<int>::max(), 1000},
                 XpCase{std::numeric_limits<int>::min(), 1}}) {
    EXPECT_EQ(Progression::Level(c.xp), c.level) << c.xp;
  }
  // Checks that Level inverts LevelStart at each border. Level 1 skips the step below because
  // there is no level 0 to fall to.
  for (int level = 1; level <= 1000; ++level) {
    EXPECT_EQ(Progression::Level(Progression::LevelStart(level)), level);
    if (level > 1) {
      EXPECT_EQ(Progression::Level(Progression::LevelStart(level) - 1), level - 1);
    }
  }
}

TEST(Progression, RunReward) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(Progression::Reward(0, true, 0, 4), 0);
  EXPECT_EQ(Progression::Reward(-3, true, 0, 4), 0);
  EXPECT_EQ(Progression::Reward(nan, true, 0, 4), 0);
  EXPECT_EQ(Progression::Reward(100, true, 0, 4), 340);
  EXPECT_EQ(Progression::Reward(90, false, 3, 2), 130);
  EXPECT_EQ(Progression::Reward(82.5, false, 0, 0), 122);
  EXPECT_EQ(Progression::Reward(83.5, false, 0, 0), 124);
  EXPECT_EQ(Progression::Reward(250, false, 0, 0), 140);
  // The distance between the two limits does not fit an int.
  EXPECT_THROW(Progression::Reward(50, false, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
               OverflowError);
}

TEST(Progression, DifficultyOpen) {
  EXPECT_TRUE(Progression::DifficultyOpen(0, false, 0, 0, 0));
  // The flag opens difficulties 1 and 2 but not 3, which depends on the last argument reaching 4.
  EXPECT_FALSE(Progression::DifficultyOpen(3, true, 100, 100, 3));
  EXPECT_TRUE(Progression::DifficultyOpen(3, false, 0, 0, 4));
  EXPECT_TRUE(Progression::DifficultyOpen(1, true, 0, 0, 0));
  EXPECT_TRUE(Progression::DifficultyOpen(2, true, 0, 0, 0));
  // Difficulty 1 looks at the third argument and needs 75, difficulty 2 at the fourth and needs
  // 85; the other value does not help.
  EXPECT_FALSE(Progression::DifficultyOpen(1, false, 74.99, 100, 0));
  EXPECT_TRUE(Progression::DifficultyOpen(1, false, 75, 0, 0));
  EXPECT_FALSE(Progression::DifficultyOpen(2, false, 100, 84.99, 0));
  EXPECT_TRUE(Progression::DifficultyOpen(2, false, 0, 85, 0));
}

TEST(Progression, BetterHitsForMedal) {
  struct Case {
    int plus, perfect, good, misses, medal, answer;
  };
  for (auto c : {Case{0, 0, 10, 0, 4, 10}, Case{90, 0, 0, 10, 4, 10}, Case{0, 10, 0, 0, 1, 0}, Case{0, 0, 0, 0, 3, 0},
                 Case{5, 0, 0, 5, 0, 0}, Case{5, 0, 0, 5, 5, 0}, Case{0, 0, 0, 10, 1, 7}, Case{0, 100, 0, 0, 4, 75},
                 Case{0, 100, 0, 0, 3, 0}, Case{0, 10, 0, 0, 4, 8}, Case{9, 0, 1, 0, 3, 0}, Case{0, 0, 1, 0, 4, 1}}) {
    EXPECT_EQ(Progression::BetterHitsForMedal(c.plus, c.perfect, c.good, c.misses, c.medal), c.answer)
        << c.plus << " " << c.perfect << " " << c.good << " " << c.misses << " medal " << c.medal;
  }
}

TEST(CurrencyRules, Tables) {
  EXPECT_EQ(CurrencyRules::StartingBalance, 30);
  EXPECT_EQ(CurrencyRules::Loyalty(0), 15);
  EXPECT_EQ(CurrencyRules::Loyalty(4), 60);
  EXPECT_THROW(CurrencyRules::Loyalty(std::numeric_limits<int>::max()), OverflowError);
  EXPECT_EQ(CurrencyRules::ReviveCost(-2), 5);
  EXPECT_EQ(CurrencyRules::ReviveCost(0), 5);
  EXPECT_EQ(CurrencyRules::ReviveCost(1), 10);
  EXPECT_EQ(CurrencyRules::ReviveCost(2), 15);
  // Each revive costs 5 more than the last, so this would be 429496730 * 5 = 2147483650, just past
  // the int range.
  EXPECT_THROW(CurrencyRules::ReviveCost(429496729), OverflowError);
  struct Case {
    int level, reward;
  };
  // Level 0 pays 50 and not the 100 of 30 and 50, so being a multiple of ten is not enough.
  for (auto c : {Case{25, 50}, Case{30, 100}, Case{50, 100}, Case{55, 50}, Case{31, 15}, Case{1, 15}, Case{0, 50},
                 Case{-5, 50}}) {
    EXPECT_EQ(CurrencyRules::LevelReward(c.level), c.reward) << c.level;
  }
  for (auto c : {Case{0, 0}, Case{1, 5}, Case{2, 10}, Case{3, 20}, Case{4, 35}, Case{5, 0}}) {
    EXPECT_EQ(CurrencyRules::MedalReward(c.level), c.reward) << c.level;
  }
}

TEST(BackstageRules, StreakAndEncore) {
  EXPECT_EQ(BackstageRules::EncoreCost, 75);
  EXPECT_EQ(BackstageRules::VipCost, 40);
  EXPECT_EQ(BackstageRules::RescueCost, 10);
  struct Case {
    int in, out;
  };
  // The reward grows by 5 a day, jumps to 50 on the seventh and then starts over, so day 8 pays 5
  // again. Zero and negative days count as the first.
  for (auto c : {Case{-3, 5}, Case{0, 5}, Case{1, 5}, Case{2, 10}, Case{6, 30}, Case{7, 50}, Case{8, 5}, Case{14, 50},
                 Case{15, 5}}) {
    EXPECT_EQ(BackstageRules::DayReward(c.in), c.out) << c.in;
  }
  // The score is multiplied by 1.25 and halves are rounded away from zero: 2.5 becomes 3 and -2.5
  // becomes -3. Progression::Reward rounds halves to even, so the two must not share a rounding
  // helper.
  for (auto c : {Case{0, 0}, Case{2, 3}, Case{3, 4}, Case{5, 6}, Case{10, 13}, Case{-2, -3}}) {
    EXPECT_EQ(BackstageRules::EncoreScore(c.in), c.out) << c.in;
  }
  EXPECT_EQ(BackstageRules::EncoreScore(1717986917), 2147483646);
  EXPECT_THROW(BackstageRules::EncoreScore(1717986918), OverflowError);  // 2147483647.5 rounds past the range
}

}  // namespace
}  // namespace tiko

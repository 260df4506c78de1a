// The radio jam's rules as tables: the stage pulses kept from beat lists, the active time a frame
// adds, the source line's V, and the title keys that count played titles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

// Each time is measured against the last one kept, not against its direct neighbour. In the chain
// 1.0, 1.05, 1.1, 1.15 the 1.05 goes, 1.1 stays because it lies 0.1 after 1.0, and 1.15 goes
// because it lies only 0.05 after 1.1.
TEST(RadioJamTables, PulsesCloserThanSixHundredthsShowAsOne) {
  struct Case {
    const char* name;
    std::vector<double> times, kept;
  } cases[] = {
      {"a near twin merges", {1.0, 1.05, 1.2}, {1.0, 1.2}},
      {"unsorted input is sorted first", {1.2, 1.0, 1.05}, {1.0, 1.2}},
      {"a chain keeps each one past the last kept", {1.0, 1.05, 1.1, 1.15}, {1.0, 1.1}},
      {"empty", {}, {}},
  };
  for (Case& c : cases) {
    // The call sorts the vector it is handed, which the second check relies on, so it gets a copy
    // of the case's times.
    std::vector<double> times = c.times;
    EXPECT_EQ(TikoGame::OrderedRadioPulses(times), c.kept) << c.name;
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << c.name;
  }
}

// The window after a hit is open at its end: 24.99 - 15 = 9.99 s still counts, 25.0 - 15 = 10 s no
// longer does. Having no hit yet is written as a last hit at -100, which puts 3.0 s far outside
// the window.
TEST(RadioJamTables, ActiveTimeCountsPlayNearAHitAndNothingElse) {
  struct Case {
    const char* name;
    double heard, lastAt, lastHit;
    bool countingDown;
    double added;
  } cases[] = {
      {"a frame 5 s after a hit", 20.0, 19.99, 15.0, false, 0.01},
      {"a hit keeps the player active for 10 s", 24.99, 24.98, 15.0, false, 0.01},
      {"10 s after the hit nothing counts", 25.0, 24.99, 15.0, false, 0},
      {"a 0.4-s frame adds 0.25", 20.4, 20.0, 19.0, false, 0.25},
      {"the resume count-down adds none", 20.1, 20.0, 19.0, true, 0},
      {"time going back adds none", 19.0, 20.0, 18.5, false, 0},
      {"no hit yet", 3.0, 2.99, -100, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TikoGame::RadioActiveDelta(c.heard, c.lastAt, c.lastHit, c.countingDown), c.added, 1e-9) << c.name;
}

// Only whole minutes pay: 179.9 s holds two of them and gives 4 V, not 6. The wide form differs
// only in a line break in place of the first separator.
TEST(RadioJamTables, TheSourceLineShowsTwoVPerWholeActiveMinute) {
  struct Case {
    bool charted, wide;
    double engaged;
    const char* line;
  } cases[] = {
      {false, false, 59, "LIVE-ANALYSE · Leicht · +0 V"},     {false, false, 60, "LIVE-ANALYSE · Leicht · +2 V"},
      {true, false, 179.9, "ORIGINAL-CHART · Leicht · +4 V"}, {true, true, 120, "ORIGINAL-CHART\nLeicht · +4 V"},
      {false, false, 0, "LIVE-ANALYSE · Leicht · +0 V"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TikoGame::RadioSourceLine(c.charted, c.wide, "Leicht", c.engaged), c.line) << c.engaged;
}

// Blanks at the ends go and runs of them inside shrink to one, a tab counting as a blank, so a
// title of blanks alone ends up with the empty key.
TEST(RadioJamTables, TitleKeysDropQuotesAndFoldBlanks) {
  struct Case {
    const char* title;
    const char* key;
  } cases[] = {
      {"Vind Rost", "Vind Rost"},
      {"  „Vind   Rost“ ", "Vind Rost"},
      {"'Ketra' \"Lom\"", "Ketra Lom"},
      {"«Mond»\t‚garten‘ ”x’", "Mond garten x"},
      {"", ""},
      {" \t ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TikoGame::RadioTitleKey(c.title), c.key) << c.title;
}

}  // namespace
}  // namespace tiko

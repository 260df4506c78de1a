/*
 * Pins how stored approach times are mapped onto the three choices 1.45, 1.75 and 2.15 s, how the
 * choice cycles and is labelled, and how the count-in before a song is timed. Next and Label
 * normalize their argument first, so they also take values that are not a choice.
 */
#include "core/practice/ApproachPolicy.h"

#include <gtest/gtest.h>

#include <limits>

namespace tiko {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Mapping {
  float stored, chosen;
};

// The borders are the midpoints 1.6 and 1.95, and both go to the larger choice. Values that are
// not finite fall back to 1.75 instead of the nearest end.
TEST(ApproachPolicy, NormalizePicksTheNearestChoice) {
  for (auto c :
       {Mapping{1.59f, 1.45f}, Mapping{1.6f, 1.75f}, Mapping{1.94f, 1.75f}, Mapping{1.95f, 2.15f}, Mapping{0, 1.45f},
        Mapping{-kInf, 1.75f}, Mapping{kInf, 1.75f}, Mapping{kNaN, 1.75f}, Mapping{9, 2.15f}})
    EXPECT_EQ(ApproachPolicy::Normalize(c.stored), c.chosen) << c.stored;
}

// Neither migration rises steadily: 3.3 gives 2.15 but 3.5 gives 1.75, so Normalize cannot replace
// them. Positive infinity also differs, giving 2.15 in Migrate and 1.75 in MigrateArcade.
TEST(ApproachPolicy, MigratesOlderProfileValues) {
  for (auto c : {Mapping{5.0f, 2.15f}, Mapping{4.8f, 2.15f}, Mapping{3.5f, 1.75f}, Mapping{3.3f, 2.15f},
                 Mapping{1.2f, 1.45f}, Mapping{kNaN, 1.75f}, Mapping{-kInf, 1.75f}, Mapping{kInf, 2.15f}})
    EXPECT_EQ(ApproachPolicy::Migrate(c.stored), c.chosen) << c.stored;
  for (auto c : {Mapping{3.6f, 2.15f}, Mapping{3.1f, 1.75f}, Mapping{2.5f, 1.45f}, Mapping{2.0f, 2.15f},
                 Mapping{1.0f, 1.45f}, Mapping{kNaN, 1.75f}, Mapping{kInf, 1.75f}})
    EXPECT_EQ(ApproachPolicy::MigrateArcade(c.stored), c.chosen) << c.stored;
}

TEST(ApproachPolicy, NextCyclesAndLabelsAreGerman) {
  EXPECT_EQ(ApproachPolicy::Next(1.45f), 1.75f);
  EXPECT_EQ(ApproachPolicy::Next(1.75f), 2.15f);
  EXPECT_EQ(ApproachPolicy::Next(2.15f), 1.45f);
  // NaN counts as 1.75, so the next choice is 2.15.
  EXPECT_EQ(ApproachPolicy::Next(kNaN), 2.15f);
  EXPECT_EQ(ApproachPolicy::Label(1.5f), "Schnell · 1,45 s");
  EXPECT_EQ(ApproachPolicy::Label(kInf), "Ausgewogen · 1,75 s");
  EXPECT_EQ(ApproachPolicy::Label(3), "Ruhig · 2,15 s");
}

TEST(ApproachPolicy, StartLeadKeepsThreeSecondsBeforeTheFirstNote) {
  EXPECT_DOUBLE_EQ(ApproachPolicy::StartLead(0.2), 2.8);
  // 3 - 1.5 would leave 1.5 s, but the lead does not drop below 2.4 s here.
  EXPECT_DOUBLE_EQ(ApproachPolicy::StartLead(1.5), 2.4);
  EXPECT_DOUBLE_EQ(ApproachPolicy::StartLead(0), 3.0);
}

// Each cue includes its starting age and ends where the next begins. "LOS!" starts at 2.4, the
// lead StartLead gives for a first note at 1.5 s.
TEST(ApproachPolicy, StartCueCountsIn) {
  struct Case {
    double age;
    const char* text;
  };
  for (auto c : {Case{-1, ""}, Case{0.29, ""}, Case{0.3, "3"}, Case{0.99, "3"}, Case{1.0, "2"}, Case{1.7, "1"},
                 Case{2.39, "1"}, Case{2.4, "LOS!"}, Case{2.84, "LOS!"}, Case{2.85, ""}, Case{10, ""}})
    EXPECT_EQ(ApproachPolicy::StartCue(c.age), c.text) << c.age;
}

}  // namespace
}  // namespace tiko

// The lines the in-run HUD reads out: pace, artist race, reach, judgement badge, timing ruler and
// combo milestones, as tables of worked examples.
#include <gtest/gtest.h>

#include <string>

#include "core/session/ScoreChase.h"
#include "game/run/TikoHudLines.h"
#include "game/shell/TikoGame.h"

namespace tiko {
namespace {

using Tone = TikoHudLines::Tone;

// The rows with judged notes sit halfway through the 100 notes, so a course stands at half its
// final score: gold at 95000 / 2 = 47500, the 99000 line at 49500, a record of 96000 at 48000.
// Without a record the score is held against gold, 40000 - 47500 = -7500. A record comes first
// while the play is behind it; once ahead, the 99000 line is the target, 50000 - 49500 = +500. A
// miss leaves that number as it is but changes the sign, the course's name and the tone.
TEST(HudLines, PaceComparesWithTheRecordOrTheNextCourse) {
  // The gold and diamond lines in the input below are typed in as numbers. These asserts stop the
  // test if ScoreChase no longer yields them for this maximum, before the rows are compared with
  // outdated courses.
  ASSERT_EQ(ScoreChase::Threshold(100000, 3), 95000);
  ASSERT_EQ(ScoreChase::Threshold(100000, 4), 99000);
  struct Case {
    const char* name;
    int score, judged, record, recordMedal, misses;
    const char* text;
    Tone tone;
  } cases[] = {
      {"no record, behind gold", 40000, 50, 0, 0, 0, "▼ -7.500 · BIS GOLD-KURS", Tone::Cream},
      {"no record, ahead of gold", 48000, 50, 0, 0, 0, "▲ +500 · GOLD-KURS", Tone::Gold},
      {"gold record, clean", 50000, 50, 96000, 3, 0, "★ +500 · DIAMANT-KURS", Tone::Diamond},
      {"gold record, a miss", 50000, 50, 96000, 3, 1, "▲ +500 · MEISTER-KURS", Tone::Gold},
      {"gold record, behind diamond", 46000, 50, 90000, 3, 0, "▼ -3.500 · MEISTER-KURS", Tone::Cream},
      {"behind the record", 40000, 50, 96000, 3, 0, "▼ -8.000 · ZUM REKORD", Tone::Muted},
      {"nothing judged", 0, 0, 0, 0, 0, "", Tone::None},
  };
  for (const Case& c : cases) {
    TikoHudLines::PaceInput in{.score = c.score,
                               .judged = c.judged,
                               .notes = 100,
                               .maximum = 100000,
                               .record = c.record,
                               .recordMedal = c.recordMedal,
                               .misses = c.misses,
                               .goldLine = 95000,
                               .diamondLine = 99000};
    // The leftover text shows that the writer replaces the string: the row with nothing judged has
    // to end empty.
    std::string out = "old";
    EXPECT_EQ(TikoHudLines::WritePace(out, in), c.tone) << c.name;
    EXPECT_EQ(out, c.text) << c.name;
  }
}

// A maximum of 0 leaves no course to compare with, so the line stays empty and toneless although a
// note is judged.
TEST(HudLines, PaceIsEmptyWithoutAMaximumAndTakesOneNoteBelowTwo) {
  std::string out;
  EXPECT_EQ(TikoHudLines::WritePace(out, {.score = 10, .judged = 1, .notes = 1, .maximum = 0}), Tone::None);
  EXPECT_EQ(out, "");
  // One of one note is judged, so the full gold line counts: 10 - 95 = -85.
  TikoHudLines::WritePace(out, {.score = 10, .judged = 1, .notes = 1, .maximum = 100, .goldLine = 95});
  EXPECT_EQ(out, "▼ -85 · BIS GOLD-KURS") << "the whole course after the one note";
}

// A tie reads as ahead, with +0. The minus is the typographic sign here, while the pace line
// writes a plain hyphen, so the two lines cannot share one number format without changing a text.
TEST(HudLines, ArtistRaceReadsAheadOrBehindWithATrueMinus) {
  std::string out;
  TikoHudLines::WriteArtistPace(out, -1234);
  EXPECT_EQ(out, "Hinter OSTRABEL −1.234");
  TikoHudLines::WriteArtistPace(out, 1234);
  EXPECT_EQ(out, "Vor OSTRABEL +1.234");
  TikoHudLines::WriteArtistPace(out, 0);
  EXPECT_EQ(out, "Vor OSTRABEL +0");
  EXPECT_FLOAT_EQ(TikoHudLines::ArtistFill(0, 1000), 0.5f) << "level with the artist";
  // A tie fills half the bar. The values fit 0.5 + 2 * lead / target, held to 0..1: 125 of 1000
  // gives 0.75, and 600 would give 1.7, so the bar is simply full.
  EXPECT_FLOAT_EQ(TikoHudLines::ArtistFill(125, 1000), 0.75f);
  EXPECT_FLOAT_EQ(TikoHudLines::ArtistFill(600, 1000), 1);
  EXPECT_FLOAT_EQ(TikoHudLines::ArtistFill(-600, 1000), 0);
  EXPECT_FLOAT_EQ(TikoHudLines::ArtistFill(1, 0), 1) << "a target of 0 counts as 1";
}

TEST(HudLines, BountyRaceReadsTheHunterOrTheGoal) {
  std::string out;
  TikoHudLines::WriteBountyPace(out, "Mira", -2500);
  EXPECT_EQ(out, "Jagd auf Mira · −2.500");
  TikoHudLines::WriteBountyPace(out, "Mira", 40);
  EXPECT_EQ(out, "Jagd auf Mira · +40");
  TikoHudLines::WriteBountyGoal(out, 123456);
  EXPECT_EQ(out, "Kopfgeld +30 V · Ziel 123.456");
  struct Case {
    int value, bounty;
    float fill, goalFill;
  };
  // One value is read in two ways. As a lead it moves the fill from the middle, 0.5 + 250 / 1000 =
  // 0.75, half as steeply as the artist's bar. As progress to the goal it fills from empty, 250 /
  // 1000 = 0.25. A bounty of -10 counts as reached even at a value of 0.
  const Case cases[] = {
      {0, 1000, 0.5f, 0}, {250, 1000, 0.75f, 0.25f}, {-600, 1000, 0, 0}, {2000, 1000, 1, 1},
      {5, 0, 1, 1},       {0, -10, 0.5f, 1},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(TikoHudLines::BountyFill(c.value, c.bounty), c.fill) << c.value << " of " << c.bounty;
    EXPECT_FLOAT_EQ(TikoHudLines::BountyGoalFill(c.value, c.bounty), c.goalFill) << c.value << " of " << c.bounty;
  }
}

TEST(HudLines, ReachPercentStaysWithinOneToNinetyNine) {
  struct Case {
    double fraction;
    // Halves go to the even neighbour: 1.5 becomes 2, but 12.5 becomes 12 and 98.5 becomes 98. The
    // limits apply after that, lifting 0.5 to 1 and holding 100 at 99.
    int percent;
  } cases[] = {{0.005, 1}, {0.015, 2}, {0.125, 12}, {0.3, 30}, {0.985, 98}, {0.999, 99}, {1.0, 99}};
  for (const Case& c : cases) EXPECT_EQ(TikoHudLines::ReachPercent(c.fraction), c.percent) << c.fraction;
}

// The notice cuts the fraction off where ReachPercent rounds it: 45.6 reads 45, because 46 would
// name a share that the stored reach had not got to.
TEST(HudLines, TheReachNoticeNeverRoundsUpPastTheStoredReach) {
  struct Case {
    double before;
    const char* notice;
  } cases[] = {{0.456, "★ WEITER ALS JE ZUVOR · 45 % ÜBERHOLT"},
               {0.3, "★ WEITER ALS JE ZUVOR · 30 % ÜBERHOLT"},
               {0.995, "★ WEITER ALS JE ZUVOR · 99 % ÜBERHOLT"},
               {0.02, "★ WEITER ALS JE ZUVOR · 2 % ÜBERHOLT"}};
  for (const Case& c : cases) EXPECT_EQ(TikoHudLines::ReachPassedNotice(c.before), c.notice) << c.before;
}

// A Good names its error in whole milliseconds, with the sign turned into a word: -12.5 ms reads
// as 12 early. A Perfect does so only in practice, and only when it is far enough off: 36 ms
// shows, 20 ms does not. The end of a hold puts its own word in place of the milliseconds, and a
// gesture's word wins over that. Early stays a single line even in practice.
TEST(HudLines, JudgementTextsSaySoWhereTheHitWasOff) {
  struct Case {
    Grade grade;
    double error;
    bool holdEnded, gesture, practice;
    const char* text;
  } cases[] = {
      {Grade::Good, 0.040, false, false, false, "GUT\n<size=21>spät 40 ms</size>"},
      {Grade::Good, -0.0125, false, false, false, "GUT\n<size=21>früh 12 ms</size>"},
      {Grade::PerfectPlus, 0.004, false, false, false, "PERFECT+"},
      {Grade::Perfect, 0.036, false, false, false, "PERFECT"},
      {Grade::Perfect, 0.036, false, false, true, "PERFECT\n<size=21>spät 36 ms</size>"},
      {Grade::Perfect, -0.02, false, false, true, "PERFECT"},
      {Grade::Perfect, 0.05, true, false, false, "PERFECT\n<size=21>gehalten</size>"},
      {Grade::Good, 0.05, true, true, false, "GUT\n<size=21>gewischt</size>"},
      {Grade::Early, -0.2, false, false, true, "ZU FRÜH"},
      {Grade::Late, 0.2, false, false, false, "ZU SPÄT"},
      {Grade::Miss, 0, false, false, false, "VERPASST"},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    TikoHudLines::WriteJudgement(out, c.grade, c.error, c.holdEnded, c.gesture, c.practice);
    EXPECT_EQ(out, c.text);
  }
}

TEST(HudLines, TheRulerSpansPlusMinus135Milliseconds) {
  struct Case {
    double error;
    float position;
  } cases[] = {{-0.2, 0}, {-0.135, 0}, {0, 0.5f}, {0.0675, 0.75f}, {0.135, 1}, {0.3, 1}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TikoHudLines::TimingPosition(c.error), c.position) << c.error;
}

// From 50 on the combo is cut down to a multiple of 50, so 137 gives 100. Below that 25 is the one
// step, and 0 means that no milestone has been reached.
TEST(HudLines, MilestonesComeAt25ThenEvery50) {
  struct Case {
    int combo, milestone;
  } cases[] = {{0, 0}, {24, 0}, {25, 25}, {49, 25}, {50, 50}, {99, 50}, {137, 100}, {150, 150}, {201, 200}};
  for (const Case& c : cases) EXPECT_EQ(TikoHudLines::ComboMilestone(c.combo), c.milestone) << c.combo;
  EXPECT_EQ(TikoHudLines::MilestoneNotice(150, true), "150 KOMBO · IM FLOW");
  EXPECT_EQ(TikoHudLines::MilestoneNotice(150, false), "150 KOMBO");
  EXPECT_EQ(TikoHudLines::MilestoneNotice(200, true), "200 KOMBO · VOLLER FLOW");
  EXPECT_EQ(TikoHudLines::MilestoneNotice(200, false), "200 KOMBO") << "no flow words out of flow";
}

// A separator at the very start does not cut, as the name would then be empty; that title is only
// trimmed. A missing title and an empty one both fall back to the general word.
TEST(HudLines, ShortSectionCutsTheTitleBeforeItsFirstDot) {
  struct Case {
    std::optional<std::string> title;
    const char* shortName;
  } cases[] = {{"Refrain · zweites Mal", "Refrain"},
               {" · Intro", "· Intro"},
               {"  Bridge  ", "Bridge"},
               {std::nullopt, "Abschnitt"},
               {"", "Abschnitt"}};
  for (const Case& c : cases) {
    SongSection s;
    s.title = c.title;
    EXPECT_EQ(TikoGame::ShortSection(s), c.shortName);
  }
}

}  // namespace
}  // namespace tiko

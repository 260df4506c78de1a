/*
 * Checks what crediting a run does to the profile and to the run itself: XP, V, medals, streaks,
 * records and the ledger of rewards that are paid once. The award calls fill in the run they are
 * given and return or store its XP, and their final bool asks for a save, so tests of failing
 * disks pass true. Most tests start from a fresh ProfileAt and a run from SongRun or GigRun. Where
 * a credit must change nothing, the serialized profile is compared before and after, which covers
 * all written fields at once.
 */
#include <limits>

#include <gtest/gtest.h>

#include "core/catalog/Song.h"
#include "core/progression/CurrencyRules.h"
#include "core/progression/Progression.h"
#include "profile/ProfileTestClock.h"
#include "profile/ProfileTestData.h"
#include "profile/TikoRun.h"

namespace tiko {
namespace {

using test::ProfileAt;

// The id is what makes a run payable once, so tests vary it to get a new run and repeat it to get
// the same one. The accuracy of 82.5 lies on a half so that the rounding shows.
TikoRun SongRun(std::string id, std::string date = "2026-11-18T12:00:00.0000000Z") {
  TikoRun run;
  run.id = std::move(id);
  run.song = "ketra-lom";
  run.key = "ketra-lom:normal:r1:score-5";
  run.date = std::move(date);
  run.difficulty = 1;
  run.accuracy = 82.5;
  run.maxScore = 1000;
  run.score = 900;
  run.combo = 50;
  run.perfect = 40;
  run.misses = 1;
  return run;
}

TikoRun GigRun(std::string id, std::string gigDay, double accuracy) {
  TikoRun run;
  run.id = std::move(id);
  run.song = "tages-gig";
  // The key is built before gigDay is moved into the run on the next line; the other way round it
  // would be built from a moved-from string.
  run.key = "tages-gig:" + gigDay + ":score-5";
  run.gigDay = std::move(gigDay);
  run.date = "2026-11-18T12:00:00.0000000Z";
  run.accuracy = accuracy;
  run.maxScore = 1000;
  // Keeps score and accuracy in step with maxScore: 80 percent gives 800 of 1000.
  run.score = static_cast<int>(accuracy * 10);
  run.perfect = 30;
  return run;
}

TEST(Award, FirstClearWorkedExample) {
  ProfileAt at;
  TikoRun run = SongRun("r1");
  // 25 × 2 (two new medals) + 140 (first clear) + 82 (accuracy, halves to even).
  EXPECT_EQ(at.profile.Award(run, false), 272);
  EXPECT_EQ(run.medal, 2);
  // A new profile starts with 30 V.
  EXPECT_EQ(run.vBefore, 30);
  EXPECT_EQ(run.vReason,
            "Level 2 +15 V · Erster Abschluss +10 V · Bronze +5 V · Silber +10 V · Trophäen +15 V · Tag 1 +5 V");
  // The sum of the amounts in vReason: 15 + 10 + 5 + 10 + 15 + 5 = 60, which takes the balance
  // from 30 to 90.
  EXPECT_EQ(run.vEarned, 60);
  EXPECT_EQ(at.profile.vBalance, 90);
  EXPECT_EQ(at.profile.xp, 272);
  EXPECT_EQ(run.seasonPoints, 5 * 2 + 20 + 20);
  EXPECT_EQ(at.profile.runs.size(), 1u);
  EXPECT_EQ(at.profile.playedSongs, std::vector<std::string>{"ketra-lom"});
  // ExactBest looks up by the full key and gives null when there is no record, hence the fatal
  // check before its fields are read.
  const TikoRecord* record = at.profile.ExactBest(run.key);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->medal, 2);
  EXPECT_EQ(record->attempts, 1);
  EXPECT_EQ(record->flawless, 0);
}

TEST(Award, SameRunTwicePaysOnceAndAbortedRunsNever) {
  ProfileAt at;
  TikoRun run = SongRun("r1");
  at.profile.Award(run, false);
  std::string after = at.Text();
  // A new object with the old id: the credit is refused through the profile's ledger, not through
  // anything remembered in the run.
  TikoRun again = SongRun("r1");
  EXPECT_EQ(at.profile.Award(again, false), 0);
  EXPECT_EQ(at.Text(), after);

  // The id is new, so the zero comes from the aborted flag alone. The unchanged text also shows
  // that the run is not listed.
  TikoRun aborted = SongRun("r2");
  aborted.aborted = true;
  EXPECT_EQ(at.profile.Award(aborted, false), 0);
  EXPECT_EQ(at.Text(), after);
}

TEST(Award, EncorePaysItsOwnMedalsAtOneAndAQuarterTimes) {
  ProfileAt at;
  TikoRun first = SongRun("r1");
  at.profile.Award(first, false);
  TikoRun encore = SongRun("r2");
  encore.encore = true;
  encore.key = "ketra-lom:normal:r1:encore:score-5";
  std::int32_t xp = at.profile.Award(encore, false);
  // First encore record: a first clear of the encore; 25 × 2 + 140 + 82 = 272, times 1.25.
  EXPECT_EQ(xp, 340);
  // The ledger key names the encore, so the silver medal of the normal run does not block this
  // payment.
  EXPECT_TRUE(at.profile.Marked("v:medal:ketra-lom:normal:arcade:encore:2"));
  EXPECT_NE(encore.vReason.find("Silber +10 V"), std::string::npos);
}

TEST(Award, LevelsTwentyNineToThirtyOnePayFifteenHundredFifteen) {
  ProfileAt at;
  // One XP below the start of level 29 is the last point of level 28, which confirms the level
  // passed to CreditRun below.
  at.profile.xp = Progression::LevelStart(29) - 1;
  ASSERT_EQ(at.profile.Level(), 28);
  TikoRun run = SongRun("r1");
  // XP is set by hand to the start of level 31. CreditRun is told the level before was 28, so it
  // has to pay 29, 30 and 31 one by one: 15, 100 and 15 V.
  at.profile.xp = Progression::LevelStart(31);
  at.profile.CreditRun(run, 28, false);
  EXPECT_TRUE(run.vReason.starts_with("Level 29 +15 V · Level 30 +100 V · Level 31 +15 V"));
}

// The streak goes 1 on the 18th, stays 1 for the second run that day, 2 on the 19th, and back to 1
// on the 21st because the 20th was missed. The lost length of 2 and the day of the break are kept
// in the rescue fields.
TEST(Award, StreakPaysOncePerLocalDayAndRemembersABrokenStreak) {
  ProfileAt at;
  TikoRun first = SongRun("r1", "2026-11-18T08:00:00.0000000Z");
  at.profile.Award(first, false);
  TikoRun second = SongRun("r2", "2026-11-18T20:00:00.0000000Z");
  at.profile.Award(second, false);
  EXPECT_EQ(second.vReason.find("Tag "), std::string::npos);
  EXPECT_EQ(at.profile.streakDays, 1);
  TikoRun nextDay = SongRun("r3", "2026-11-19T08:00:00.0000000Z");
  at.profile.Award(nextDay, false);
  EXPECT_EQ(at.profile.streakDays, 2);
  TikoRun afterGap = SongRun("r4", "2026-11-21T08:00:00.0000000Z");
  at.profile.Award(afterGap, false);
  EXPECT_EQ(at.profile.streakDays, 1);
  EXPECT_EQ(at.profile.rescuePreviousDays, 2);
  EXPECT_EQ(at.profile.rescueDay, "2026-11-21");
  // A run dated before the last played day must not move that day back or pay a streak, even
  // though it would fill the gap.
  TikoRun earlier = SongRun("r5", "2026-11-20T08:00:00.0000000Z");
  at.profile.Award(earlier, false);
  EXPECT_EQ(at.profile.lastPlayedDay, "2026-11-21");
  EXPECT_EQ(earlier.vReason.find("Tag "), std::string::npos);
}

TEST(AwardGig, BelowHalfPaysNoBonusButCountsTheRecord) {
  ProfileAt at;
  TikoRun gig = GigRun("g1", "2026-11-18", 40);
  std::int32_t xp = at.profile.AwardGig(gig, false, nullptr);
  EXPECT_EQ(gig.dailyBonus, 0);
  // The XP equals the plain reward for 40 percent, with nothing added for the gig.
  EXPECT_EQ(xp, Progression::Reward(40, false, 0, gig.medal));
  EXPECT_FALSE(at.profile.Marked("v:gig:2026-11-18"));
  EXPECT_NE(at.profile.ExactBest(gig.key), nullptr);
  EXPECT_EQ(at.profile.completedGigs, 0);
}

TEST(AwardGig, CustomGigsOfOneUtcDayShareOneReward) {
  ProfileAt at;
  TikoRun first = GigRun("g1", "custom-a-b-c", 80);
  at.profile.AwardGig(first, false, nullptr);
  EXPECT_EQ(first.dailyBonus, 100);
  EXPECT_NE(first.vReason.find("Tages-Gig +20 V"), std::string::npos);
  // The shared key takes its day from the run's date, since the gigDay values of the two custom
  // gigs differ.
  EXPECT_TRUE(at.profile.Marked("daily-gig:custom:2026-11-18"));
  EXPECT_TRUE(at.profile.Marked("custom-gig:cleared"));
  TikoRun second = GigRun("g2", "custom-d-e-f", 80);
  at.profile.AwardGig(second, false, nullptr);
  EXPECT_EQ(second.dailyBonus, 0);
  EXPECT_EQ(second.vReason.find("Tages-Gig"), std::string::npos);
  // Both gigs count as completed although only the first was paid.
  EXPECT_EQ(at.profile.completedGigs, 2);
}

TEST(AwardGig, ANonGigRunIsRefusedBeforeAnyChange) {
  ProfileAt at;
  std::string before = at.Text();
  TikoRun run = SongRun("r1");
  EXPECT_THROW(at.profile.AwardGig(run, false, nullptr), InvalidOperation);
  EXPECT_EQ(at.Text(), before);
  EXPECT_EQ(run.xp, 0);
}

TEST(AwardRadio, WholeMinutesOnly) {
  struct Case {
    double seconds;
    int xp, v;
  } cases[] = {{59, 0, 0}, {150, 40, 4}};
  // Minutes are cut, not rounded: 150 seconds are 2 whole minutes, at 20 XP and 2 V each. With 59
  // seconds nothing is paid, but the id is still marked as used.
  for (const Case& c : cases) {
    ProfileAt at;
    TikoRun run;
    run.id = "radio-1";
    run.song = "live-radio";
    run.key = "live-radio";
    run.date = "2026-11-18T12:00:00.0000000Z";
    at.profile.AwardRadio(&run, c.seconds, false);
    EXPECT_EQ(run.xp, c.xp) << c.seconds;
    // Radio minutes also earn season points; the first of the day adds its 20.
    EXPECT_EQ(run.vEarned, c.v) << c.seconds;
    EXPECT_TRUE(at.profile.Marked("radio-1"));
    EXPECT_TRUE(run.vReason.starts_with(std::to_string(c.xp / 20) + " aktive Minuten · Radio-Jam"));
  }
}

class FailingAward : public ::testing::TestWithParam<AtomicWriteStep> {};

TEST_P(FailingAward, LeavesProfileAndRunByteIdentical) {
  ProfileAt at;
  test::Populate(at.profile);
  at.profile.arenaPending = {};
  // Puts a good file on the disk first, so the failing save is one that replaces an existing file.
  at.profile.Save();
  std::string before = at.Text();
  TikoRun run = SongRun("fresh-run");
  std::string runBefore = JsonWrite(run);
  at.FailSavesAt(GetParam());
  // At the Replaced step the new file is already in place when the error comes, yet the profile
  // and run in memory must still be put back.
  EXPECT_THROW(at.profile.Award(run, true), IoError);
  EXPECT_EQ(at.Text(), before);
  EXPECT_EQ(JsonWrite(run), runBefore);
  EXPECT_FALSE(at.profile.Marked("fresh-run"));
  // The same run can be credited once the disk works again.
  at.profile.ObserveSaves({});
  // A positive result proves that the run's id did not stay in the ledger; otherwise the retry
  // would pay 0.
  EXPECT_GT(at.profile.Award(run, true), 0);
}

// FolderSynced is absent because it is reached behind the save, so an error there is raised by the
// following save instead.
INSTANTIATE_TEST_SUITE_P(EveryStep, FailingAward,
                         ::testing::Values(AtomicWriteStep::NextWritten, AtomicWriteStep::PreviousCopied,
                                           AtomicWriteStep::Replaced));

TEST(AwardRadio, AFailedSaveLeavesTheSameProfileObjectAsItWas) {
  ProfileAt at;
  at.profile.Save();
  std::string before = at.Text();
  TikoRun run;
  run.id = "radio-1";
  run.song = "live-radio";
  run.date = "2026-11-18T12:00:00.0000000Z";
  at.FailSavesAt(AtomicWriteStep::NextWritten);
  EXPECT_THROW(at.profile.AwardRadio(&run, 600, true), IoError);
  EXPECT_EQ(at.Text(), before);
  EXPECT_EQ(run.xp, 0);
  EXPECT_FALSE(at.profile.Marked("radio-1"));
}

TEST(Award, SaveIntoAnUnusableFolderLeavesTheProfileAsItWas) {
  ProfileAt setup;
  std::string blocked = setup.folder / "blocked";
  WriteText(blocked, "not a folder");
  // The folder's parent is a plain file, so it cannot be created. Constructing the profile writes
  // nothing, which leaves the save inside Award as the place that fails.
  TikoProfile profile(blocked + "/data");
  std::string before = JsonWrite(profile);
  TikoRun run = SongRun("r1");
  EXPECT_THROW(profile.Award(run, true), IoError);
  EXPECT_EQ(JsonWrite(profile), before);
}

TEST(Award, OverflowOfVLeavesTheProfileAsItWas) {
  ProfileAt at;
  // Only 3 V of room are left, less than the smallest payment in the worked example, so the
  // addition overflows. No save is involved: the rollback must work for errors in the calculation
  // too.
  at.profile.vBalance = std::numeric_limits<std::int32_t>::max() - 3;
  std::string before = at.Text();
  TikoRun run = SongRun("r1");
  EXPECT_THROW(at.profile.Award(run, false), OverflowError);
  EXPECT_EQ(at.Text(), before);
  EXPECT_EQ(run.xp, 0);
  EXPECT_EQ(run.medal, 0);
}

TEST(Award, OnceLedgerHoldsAcrossSaveAndLoad) {
  ProfileAt at;
  TikoRun run = SongRun("r1");
  at.profile.Award(run, true);
  auto loaded = TikoProfile::Load(at.folder.Path(), nullptr, nullptr, at.clock);
  TikoRun again = SongRun("r1");
  EXPECT_EQ(loaded->Award(again, true), 0);
  // A new id on the next day is credited, but the first clear and the medal belong to the song and
  // were paid by r1, which the loaded ledger still knows.
  TikoRun other = SongRun("r2", "2026-11-19T12:00:00.0000000Z");
  loaded->Award(other, true);
  EXPECT_EQ(other.vReason.find("Erster Abschluss"), std::string::npos);
  EXPECT_EQ(other.vReason.find("Silber"), std::string::npos);
  EXPECT_EQ(loaded->runs.size(), 2u);
}

}  // namespace
}  // namespace tiko

/*
 * Checks when a profile earns achievements and chapter rewards, and what claiming them pays. The
 * tests put records, runs, counters or ledger marks straight into a profile, ask whether a goal is
 * ready and then claim it. Readiness is worked out from the current state, while claimed ids and
 * reward marks remember what was paid, which is why a second claim gives 0. Chapter goals also
 * need a list of tour songs, built by Tour.
 */
#include <gtest/gtest.h>

#include "base/Errors.h"

#include "profile/ProfileTestData.h"
#include "profile/TikoAchievements.h"
#include "profile/TikoProfile.h"
#include "profile/TikoStageThemes.h"

namespace tiko {
namespace {

using test::MakeRecord;
using test::MakeSong;

// A changed reward or a new achievement has to be matched by the count and the sum here.
TEST(TikoAchievements, TableOf15Worth835) {
  const auto& all = TikoAchievements::All();
  ASSERT_EQ(all.size(), 15u);
  int sum = 0;
  for (const auto& achievement : all) sum += achievement.Reward;
  EXPECT_EQ(sum, 835);
  EXPECT_EQ(all.front().Id, "spark");
  EXPECT_EQ(all.back().Title, "Volles Haus (43/43)");
}

// A single strong gig record on hard, tried against both kinds of goal: those about songs ignore
// it, those about the quality of play accept it.
TEST(TikoAchievements, DailyGigRecordsOnlyCountForFlawlessAndDiamond) {
  TikoProfile profile("/nowhere");
  TikoRecord gig = MakeRecord("tages-gig:2026-01-05:hard", 99.5, 4, 3);
  gig.flawless = 1;
  profile.records = {gig};
  EXPECT_FALSE(profile.AchievementReady("spark"));
  EXPECT_FALSE(profile.AchievementReady("gold"));
  EXPECT_FALSE(profile.AchievementReady("hard"));
  EXPECT_TRUE(profile.AchievementReady("flawless"));
  EXPECT_TRUE(profile.AchievementReady("diamond"));
}

TEST(TikoAchievements, GoldSongsAreDistinctSongs) {
  TikoProfile profile("/nowhere");
  // Five gold records in different difficulties and revisions, but all of song a, so they count as
  // one. Songs b to e below bring the number to the five that gold asks for.
  for (const char* key :
       {"a:easy:r1:score-5", "a:normal:r1:score-5", "a:hard:r1:score-5", "a:easy:r2:score-5", "a:easy"})
    profile.records.push_back(MakeRecord(key, 96, 3));
  EXPECT_FALSE(profile.AchievementReady("gold"));
  for (const char* song : {"b", "c", "d", "e"})
    profile.records.push_back(MakeRecord(std::string(song) + ":easy", 96, 3));
  EXPECT_TRUE(profile.AchievementReady("gold"));
  EXPECT_FALSE(profile.AchievementReady("gold20"));
  EXPECT_TRUE(profile.AchievementReady("hard"));
}

// The song is the part before the colon. Without one there is no song, however good the record is,
// and the same goes for an empty key.
TEST(TikoAchievements, KeyWithoutColonCountsForNothing) {
  TikoProfile profile("/nowhere");
  profile.records = {MakeRecord("song", 99, 3, 5)};
  EXPECT_FALSE(profile.AchievementReady("spark"));
  EXPECT_FALSE(profile.AchievementReady("gold"));
  profile.records = {MakeRecord("", 99, 4, 5)};
  EXPECT_FALSE(profile.AchievementReady("diamond"));
}

// The look a profile starts with does not count. One bought item in any of the tried slots is
// enough.
TEST(TikoAchievements, StyleNeedsABoughtItemEquipped) {
  TikoProfile profile("/nowhere");
  EXPECT_FALSE(profile.AchievementReady("style"));
  profile.equippedPadSkin = "neon";
  EXPECT_TRUE(profile.AchievementReady("style"));
  profile.equippedPadSkin = "studio";
  profile.equippedFinish = "ember";
  EXPECT_TRUE(profile.AchievementReady("style"));
}

TEST(TikoAchievements, LedgerAndRunFlags) {
  TikoProfile profile("/nowhere");
  EXPECT_FALSE(profile.AchievementReady("artist"));
  EXPECT_FALSE(profile.AchievementReady("showdirector"));
  EXPECT_FALSE(profile.AchievementReady("chaptercrown"));
  EXPECT_FALSE(profile.AchievementReady("unknown"));
  // The marks name a song or a chapter, while the achievement accepts them by their prefix.
  profile.Mark("v:artist:ketra-lom:hard");
  profile.Mark("v:chapter-boss:2");
  EXPECT_TRUE(profile.AchievementReady("artist"));
  EXPECT_TRUE(profile.AchievementReady("chaptercrown"));

  TikoRun gig;
  gig.song = "tages-gig";
  gig.gigDay = "custom-a-b-c";
  gig.accuracy = 49.9;
  profile.runs = {gig};
  EXPECT_FALSE(profile.AchievementReady("showdirector"));
  // An accuracy of exactly 50 is enough for a custom gig, but an aborted run does not count.
  profile.runs[0].accuracy = 50;
  EXPECT_TRUE(profile.AchievementReady("showdirector"));
  profile.runs[0].aborted = true;
  EXPECT_FALSE(profile.AchievementReady("showdirector"));
  // The run is still aborted here, so the record of the custom gig alone makes this ready, even at
  // an accuracy of 10.
  profile.records = {MakeRecord("tages-gig:custom-a-b-c:easy", 10, 0, 1)};
  EXPECT_TRUE(profile.AchievementReady("showdirector"));
}

TEST(TikoAchievements, CountersAndCatalog) {
  TikoProfile profile("/nowhere");
  profile.maxPerfectPlus = 99;
  profile.completedGigs = 2;
  EXPECT_FALSE(profile.AchievementReady("words"));
  EXPECT_FALSE(profile.AchievementReady("gigs"));
  profile.maxPerfectPlus = 100;
  profile.completedGigs = 3;
  EXPECT_TRUE(profile.AchievementReady("words"));
  EXPECT_TRUE(profile.AchievementReady("gigs"));

  Catalog catalog;
  for (int i = 0; i < 43; ++i) catalog.songs.push_back(MakeSong("song-" + std::to_string(i)));
  profile.UseCatalog(&catalog);
  // Twelve of the 43 songs meet catalog but not tour25; fullhouse43 is checked once all 43 have
  // been played.
  for (int i = 0; i < 12; ++i) profile.playedSongs.push_back("song-" + std::to_string(i));
  EXPECT_TRUE(profile.AchievementReady("catalog"));
  EXPECT_FALSE(profile.AchievementReady("tour25"));
  for (int i = 12; i < 43; ++i) profile.playedSongs.push_back("song-" + std::to_string(i));
  EXPECT_TRUE(profile.AchievementReady("fullhouse43"));
}

TEST(TikoAchievements, ClaimPaysOnceInTableOrder) {
  TikoProfile profile("/nowhere");
  profile.records = {MakeRecord("a:hard:r1:score-5", 99.5, 4, 1)};
  profile.records[0].flawless = 1;
  // Set to 0 so that the balance afterwards equals the sum paid.
  profile.vBalance = 0;
  EXPECT_EQ(profile.ClaimAchievements(), 15 + 25 + 50 + 40);
  // The ids follow the achievement table. Gold is absent because one song with a top medal is only
  // one of five.
  EXPECT_EQ(profile.achievements, (std::vector<std::string>{"spark", "flawless", "diamond", "hard"}));
  EXPECT_EQ(profile.vBalance, 130);
  EXPECT_EQ(profile.ClaimAchievements(), 0);
  EXPECT_EQ(profile.vBalance, 130);
}

TEST(TikoAchievements, OverflowRaisesAfterTheIdsWereAdded) {
  TikoProfile profile("/nowhere");
  profile.records = {MakeRecord("a:easy:r1:score-5", 50, 0, 1)};
  // The balance is 2147483637 and spark pays 15, which is 5 more than a 32-bit int can hold. Since
  // the id is added before the payment, a caller that catches the error holds a profile with spark
  // already marked as claimed.
  profile.vBalance = 2147483647 - 10;
  EXPECT_THROW(profile.ClaimAchievements(), OverflowError);
  EXPECT_EQ(profile.achievements, (std::vector<std::string>{"spark"}));
}

// A tour: the three starter songs in chapter 1, then `perChapter` songs in each of chapters 2..6.
std::vector<Song> Tour(int perChapter) {
  // ketra-lom has chapter 0 and still counts towards chapter 1, as the song count of 3 below
  // shows. The list holds 3 + 5 * perChapter songs.
  std::vector<Song> songs = {MakeSong("ketra-lom", 0), MakeSong("vind-rost", 1), MakeSong("samo-tirel-eng", 1)};
  for (int chapter = 2; chapter <= 6; ++chapter)
    for (int i = 0; i < perChapter; ++i)
      songs.push_back(MakeSong("c" + std::to_string(chapter) + "-" + std::to_string(i), chapter));
  return songs;
}

TEST(TikoChapterMastery, GoalsPerChapter) {
  TikoProfile profile("/nowhere");
  auto tour = Tour(6);
  EXPECT_EQ(profile.ProfileChapterSongCount(1, &tour), 3);
  // Chapter 1 wants all three of its songs, chapter 2 only four of its six.
  EXPECT_EQ(profile.ProfileChapterGoalTarget(1, &tour), 3);
  EXPECT_EQ(profile.ProfileChapterGoalTarget(2, &tour), 4);
  profile.records = {MakeRecord("ketra-lom:easy", 50), MakeRecord("vind-rost:easy", 50)};
  EXPECT_FALSE(profile.ChapterStageReadyForProfile(1, &tour));
  profile.records.push_back(MakeRecord("samo-tirel-eng:easy", 50));
  EXPECT_TRUE(profile.ChapterStageReadyForProfile(1, &tour));

  // Chapter 2 asks for an accuracy of 60. Songs 0 to 2 reach it and song 3 misses it with 59.9, so
  // three of four are done until c2-5 fills the gap.
  for (int i = 0; i < 4; ++i)
    profile.records.push_back(MakeRecord("c2-" + std::to_string(i) + ":hard", i < 3 ? 60 : 59.9));
  EXPECT_EQ(profile.ProfileChapterGoalDone(2, &tour), 3);
  EXPECT_FALSE(profile.ChapterStageReadyForProfile(2, &tour));
  profile.records.push_back(MakeRecord("c2-5:normal", 60));
  EXPECT_TRUE(profile.ChapterStageReadyForProfile(2, &tour));

  // With two songs in a chapter the target drops to 2. Chapter 3 asks for 70, and a better record
  // on another difficulty makes up for the 69.9 of c3-1.
  auto small = Tour(2);
  profile.records.push_back(MakeRecord("c3-0:easy", 70));
  profile.records.push_back(MakeRecord("c3-1:easy", 69.9));
  EXPECT_EQ(profile.ProfileChapterGoalTarget(3, &small), 2);
  EXPECT_FALSE(profile.ChapterStageReadyForProfile(3, &small));
  profile.records.push_back(MakeRecord("c3-1:hard", 70));
  EXPECT_TRUE(profile.ChapterStageReadyForProfile(3, &small));

  // There is no chapter 7, so the target is 0. Nothing done out of nothing must not pass as ready.
  EXPECT_EQ(profile.ProfileChapterGoalTarget(7, &tour), 0);
  EXPECT_FALSE(profile.ChapterStageReadyForProfile(7, &tour));
  EXPECT_FALSE(profile.ChapterBossReadyForProfile(7, &tour));
}

TEST(TikoChapterMastery, ClaimNeedsTwelveTourSongsAndPaysOnce) {
  TikoProfile profile("/nowhere");
  profile.vBalance = 0;
  for (const char* song : {"ketra-lom", "vind-rost", "samo-tirel-eng"})
    profile.records.push_back(MakeRecord(std::string(song) + ":easy", 96, 3));
  // Tour(2) has 13 songs. The first pop leaves 12, as asserted, and the second leaves 11, one too
  // few for a claim, so neither money nor a reward mark may appear.
  auto eleven = Tour(2);
  eleven.pop_back();
  ASSERT_EQ(eleven.size(), 12u);
  eleven.pop_back();
  EXPECT_EQ(profile.ClaimChapterMastery(nullptr, &eleven), 0);
  EXPECT_TRUE(profile.rewards.empty());

  auto tour = Tour(2);
  TikoRun run;
  run.vReason = "Gold +20 V";
  // All three songs of chapter 1 are gold, so the stage (20) and the boss (40) are paid in one
  // call. Both amounts are added to the run, and their texts are appended to the reason it already
  // had.
  EXPECT_EQ(profile.ClaimChapterMastery(&run, &tour), 20 + 40);
  EXPECT_EQ(profile.vBalance, 60);
  EXPECT_EQ(run.vEarned, 60);
  EXPECT_EQ(run.vReason, "Gold +20 V · Kapitel 01 Etappe +20 V · Drelmar-Krone +40 V");
  EXPECT_TRUE(profile.ChapterStageClaimed(1));
  EXPECT_TRUE(profile.ChapterBossClaimed(1));
  EXPECT_FALSE(profile.ChapterStageClaimed(2));
  EXPECT_EQ(profile.ClaimChapterMastery(&run, &tour), 0);
  EXPECT_EQ(profile.vBalance, 60);
}

TEST(TikoChapterMastery, BossStageOpensOnceTheChapterIsGold) {
  TikoProfile profile("/nowhere");
  auto tour = Tour(7);  // more than 36 songs: the tour of the profile
  profile.SetActiveTourSongs(&tour);
  EXPECT_FALSE(profile.BossStageOpen("boss-vessintor"));
  EXPECT_FALSE(TikoStageThemes::Available("boss-vessintor", &profile));
  // All seven songs of chapter 2 get a gold record, which opens the boss stage without any claim.
  for (int i = 0; i < 7; ++i) profile.records.push_back(MakeRecord("c2-" + std::to_string(i) + ":hard", 97, 3));
  EXPECT_TRUE(profile.BossStageOpen("boss-vessintor"));
  EXPECT_TRUE(TikoStageThemes::Available("boss-vessintor", &profile));
  EXPECT_FALSE(profile.BossStageOpen("amber"));

  TikoProfile claimed("/nowhere");
  // The ledger mark alone keeps the stage open: this profile has neither records nor a tour.
  claimed.Mark("v:chapter-boss:3");
  EXPECT_TRUE(claimed.BossStageOpen("boss-quarnelle"));
}

}  // namespace
}  // namespace tiko

/*
 * Checks what a profile answers from its lists in memory: best results by key and by song, the
 * furthest point reached, which difficulties and songs are open, favourites and the catalog in
 * use. Many tests fill the public lists directly, on a profile whose folder need not exist, and
 * then ask; where a call saves by itself, a TempFolder stands behind it. Record keys start with
 * song and difficulty, followed by optional parts for revision, encore and score system, and much
 * of the behaviour hangs on which of these parts have to agree. The catalog tests set a source
 * first and then ask, because the answer depends on the source set last.
 */
#include <gtest/gtest.h>

#include "base/Files.h"
#include "base/Json.h"
#include "base/TempFolder.h"
#include "profile/ProfileTestData.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

using test::MakeRecord;
using test::MakeSong;

// Puts the records in place without going through Record, so no attempts are counted, no values
// are raised and nothing is saved.
TikoProfile WithRecords(std::vector<TikoRecord> records) {
  TikoProfile profile("/nowhere");
  profile.records = std::move(records);
  return profile;
}

TEST(TikoProfileRecords, LegacyAndCurrentRecordsMergeForTheSongBest) {
  auto profile =
      WithRecords({MakeRecord("ketra-lom:hard", 80, 1, 2), MakeRecord("ketra-lom:hard:r2:score-5", 90, 2, 3)});
  // Difficulties are numbers here: 0 easy, 1 normal, 2 hard, 3 extreme.
  EXPECT_DOUBLE_EQ(profile.SongBest("ketra-lom", 2), 90);
  auto best = profile.Best("ketra-lom:hard:r2:score-5");
  ASSERT_TRUE(best);
  // The result is a merge under the key of the first matching record, not the key asked for.
  // Attempts add up, 2 + 3 = 5, while accuracy and medal take the higher value.
  EXPECT_EQ(best->key, "ketra-lom:hard");
  EXPECT_EQ(best->attempts, 5);
  EXPECT_DOUBLE_EQ(best->best_accuracy, 90);
  EXPECT_EQ(best->medal, 2);
  EXPECT_DOUBLE_EQ(best->accuracy, 0);
}

// An encore result of 50 stays out of the normal best, the medal and the normal key, yet it is
// enough to open the full song.
TEST(TikoProfileRecords, EncoreRecordsCountOnlyForEncoreBestsAndTheFullSong) {
  auto profile = WithRecords({MakeRecord("vind-rost:easy:r1:encore:score-5", 50, 4)});
  EXPECT_DOUBLE_EQ(profile.SongBest("vind-rost", 0), 0);
  EXPECT_EQ(profile.SongMedal("vind-rost", 0), 0);
  EXPECT_FALSE(profile.Best("vind-rost:easy:r1:score-5"));
  EXPECT_TRUE(profile.Best("vind-rost:easy:r1:encore:score-5"));
  EXPECT_TRUE(profile.CanPlayFull("vind-rost"));
}

// One table row: the stored records, the key asked for and the answers of both lookups. ScoreBest
// gives 0 when nothing matches, whereas Best gives an empty optional, hence the two different
// types.
struct KeyCase {
  const char* name;
  std::vector<TikoRecord> records;
  const char* key;
  int scoreBest;
  std::optional<int> bestScore;  // none: Best gives none
};

class RecordKeyMatching : public ::testing::TestWithParam<KeyCase> {};

// The accuracy is the same in all rows, so the score alone tells which record was chosen.
TikoRecord Scored(const char* key, int score) {
  TikoRecord record = MakeRecord(key, 50);
  record.score = score;
  return record;
}

TEST_P(RecordKeyMatching, ScoreBestAndBest) {
  const KeyCase& c = GetParam();
  auto profile = WithRecords(c.records);
  EXPECT_EQ(profile.ScoreBest(c.key), c.scoreBest);
  auto best = profile.Best(c.key);
  // Both must agree on being present before the expected score is read, since an empty optional
  // must not be dereferenced.
  ASSERT_EQ(best.has_value(), c.bestScore.has_value());
  if (best) {
    EXPECT_EQ(best->score, *c.bestScore);
  }
}

// ScoreBest is the stricter lookup: for "a:hard:r1:score-5" it skips the score-2 record with 30
// and answers 10, while Best crosses score systems and answers 30. Revisions do not separate
// records in either, so r3 finds r1 and r2. A full key takes full records and leaves the arcade
// ones out. Song and difficulty are compared as whole parts, which is why "ab" and "easyish" do
// not match "a:easy". A key without a difficulty has no score best, but Best still finds the
// record with that same key.
INSTANTIATE_TEST_SUITE_P(
    Keys, RecordKeyMatching,
    ::testing::Values(
        KeyCase{"OtherRevisionsCount",
                {Scored("a:hard:r1:score-5", 10), Scored("a:hard:r2:score-5", 20)},
                "a:hard:r3:score-5",
                20,
                20},
        KeyCase{"ScoreSystemsStayApart",
                {Scored("a:hard:r1:score-2", 30), Scored("a:hard:r1:score-5", 10)},
                "a:hard:r1:score-5",
                10,
                30},
        KeyCase{"KeyWithoutSystemIsTheFirstSystem",
                {Scored("a:hard:r1:score-2", 30), Scored("a:hard:r1:score-5", 10)},
                "a:hard:r1",
                30,
                30},
        KeyCase{"FullKeyTakesFullRecordsOnly",
                {Scored("a:easy:full-r1:score-5", 40), Scored("a:easy:r1:score-5", 50)},
                "a:easy:full-r2:score-5",
                40,
                40},
        KeyCase{"ArcadeKeyTakesArcadeRecordsOnly",
                {Scored("a:easy:full-r1:score-5", 40), Scored("a:easy:r1:score-5", 50)},
                "a:easy:arcade-summary",
                0,
                50},
        KeyCase{"PlainKeyTakesBoth",
                {Scored("a:easy:full-r1:score-5", 60), Scored("a:easy:r1:score-5", 50)},
                "a:easy",
                0,
                60},
        KeyCase{"LegacyKeyIsNoScoreSystemMatch", {Scored("a:easy", 70)}, "a:easy:r1:score-2", 0, 70},
        KeyCase{"OtherDifficultyIsIgnored", {Scored("a:normal:r1:score-5", 70)}, "a:easy:r1:score-5", 0, std::nullopt},
        KeyCase{"LongerSongIdIsAnotherSong",
                {Scored("ab:easy:r1:score-5", 70), Scored("a:easyish:r1:score-5", 5)},
                "a:easy:r1:score-5",
                0,
                std::nullopt},
        KeyCase{"EncoreKeysStayApart",
                {Scored("a:easy:r1:encore:score-5", 80), Scored("a:easy:r1:score-5", 8)},
                "a:easy:r1:encore:score-5",
                80,
                80},
        KeyCase{"ShortKeyHasNoScoreBest", {Scored("a", 5)}, "a", 0, 5},
        KeyCase{"EmptyKeyHasNoBest", {Scored("a:easy", 5)}, "", 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Points into the record list, so a write through it changes the profile, unlike Best, which
// returns a merged value. As with any vector element, the pointer may become invalid once records
// are added. The key has to match completely; "a:easy" does not find the longer one.
TEST(TikoProfileRecords, ExactBestIsTheStoredRecord) {
  auto profile = WithRecords({MakeRecord("a:easy:r1:score-5", 50)});
  ASSERT_TRUE(profile.ExactBest("a:easy:r1:score-5"));
  profile.ExactBest("a:easy:r1:score-5")->score = 7;
  EXPECT_EQ(profile.records[0].score, 7);
  EXPECT_FALSE(profile.ExactBest("a:easy"));
}

// The last argument picks arcade records when true and full ones when false. The gig and the key
// without a difficulty carry medal 4 on purpose: if either were counted, the totals below would
// change.
TEST(TikoProfileRecords, ModeBestAndModeSummary) {
  auto profile = WithRecords({MakeRecord("a:easy:r1:score-5", 96, 3), MakeRecord("a:hard:r1:score-5", 86, 2),
                              MakeRecord("a:hard:full-r1:score-5", 99.5, 4), MakeRecord("b:easy:r1:score-5", 50, 0),
                              MakeRecord("tages-gig:d1:easy", 99, 4), MakeRecord("solo", 99, 4)});
  profile.records[1].combo = 77;
  profile.records[1].flawless = 2;
  auto arcadeHard = profile.ModeBest("a", 2, true);
  ASSERT_TRUE(arcadeHard);
  EXPECT_EQ(arcadeHard->medal, 2);
  EXPECT_EQ(profile.ModeBest("a", 2, false)->medal, 4);
  // "b" has a record for easy only, and another difficulty does not stand in for it.
  EXPECT_FALSE(profile.ModeBest("b", 1, true));
  // 3 is the last difficulty, so 4 is refused with an exception instead of an empty answer.
  EXPECT_THROW(profile.ModeBest("a", 4, true), ArgumentOutOfRange);

  // Without a song the summary runs over all of them. A medal m counts in Ranks[m - 1]: medals 2
  // and 3 of "a" give {0, 1, 1, 0}. The record of "b" has medal 0 and counts nowhere.
  TikoModeSummary arcade = profile.ModeSummary(std::nullopt, true);
  EXPECT_EQ(arcade.Medals, 2);
  EXPECT_EQ(arcade.Combo, 77);
  EXPECT_EQ(arcade.Clears, 2);
  EXPECT_EQ(arcade.Ranks, (std::array<std::int32_t, 4>{0, 1, 1, 0}));
  TikoModeSummary full = profile.ModeSummary("a", false);
  EXPECT_EQ(full.Medals, 1);
  // The one full record has medal 4, which is the last slot.
  EXPECT_EQ(full.Ranks[3], 1);
  EXPECT_EQ(profile.ModeSummary("b", true).Medals, 0);
}

// Each value is raised on its own: the second run has the lower score but the better accuracy and
// combo, so the record ends as 100, 85 and 12, a mix of both runs. Both runs count as attempts,
// and no medal is given here.
TEST(TikoProfileRecords, RecordMemoryRaisesTheBestOfOneKey) {
  TikoProfile profile("/nowhere");
  profile.RecordMemory("a:easy:r1:score-5", 100, 80, 10);
  profile.RecordMemory("a:easy:r1:score-5", 90, 85, 12);
  ASSERT_EQ(profile.records.size(), 1u);
  const TikoRecord& record = profile.records[0];
  EXPECT_EQ(record.score, 100);
  EXPECT_DOUBLE_EQ(record.best_accuracy, 85);
  EXPECT_EQ(record.combo, 12);
  EXPECT_EQ(record.attempts, 2);
  EXPECT_EQ(record.medal, 0);
  EXPECT_DOUBLE_EQ(record.accuracy, 0);
}

// Record also writes the profile file, so it needs a folder that can be written to.
TEST(TikoProfileRecords, RecordSaves) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  profile.Record("a:easy:r1:score-5", 1, 2, 3);
  EXPECT_TRUE(FileExists(profile.PathName()));
}

// An empty stored value means that there is no entry for the key at all, which is not the same as
// an entry of 0.
struct ReachCase {
  const char* name;
  std::optional<double> stored;
  double fraction;
  bool changed;
  double after;
};

class RememberReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(RememberReach, StoresOnlyAFurtherPoint) {
  const ReachCase& c = GetParam();
  TikoProfile profile("/nowhere");
  // Added directly, so the starting value does not pass through the tolerance or the clamping
  // under test.
  if (c.stored) profile.reaches.push_back({"k:reach", *c.stored});
  EXPECT_EQ(profile.RememberReach("k:reach", c.fraction), c.changed);
  EXPECT_DOUBLE_EQ(profile.Reach("k:reach"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, RememberReach,
                         ::testing::Values(ReachCase{"WithinTheTolerance", 0.4996, 0.5, false, 0.4996},
                                           ReachCase{"BeyondTheTolerance", 0.499, 0.5, true, 0.5},
                                           ReachCase{"FirstReachOfZero", std::nullopt, 0, false, 0},
                                           ReachCase{"FirstReach", std::nullopt, 0.25, true, 0.25},
                                           ReachCase{"ClampedToOne", 0.5, 7, true, 1},
                                           ReachCase{"NotANumberMovesNothing", 0.5, std::nan(""), false, 0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The call answers false for a first reach of 0, as the table above shows, yet an entry is added.
// The return value tells of a further point and not of a changed list. An unknown key reads as 0.
TEST(TikoProfileRecords, FirstReachOfZeroIsStored) {
  TikoProfile profile("/nowhere");
  profile.RememberReach("k:reach", 0);
  EXPECT_EQ(profile.reaches.size(), 1u);
  EXPECT_DOUBLE_EQ(profile.Reach("missing"), 0);
}

// One row of stored results, VIP entries and the legacy flag, with the difficulty that should be
// open or not.
struct AccessCase {
  const char* name;
  std::vector<TikoRecord> records;
  // Entries have the form song, colon, difficulty, or "full" in place of the difficulty for the
  // full song.
  std::vector<std::string> vip;
  bool legacy;
  const char* song;
  int difficulty;
  bool open;
};

class CanPlay : public ::testing::TestWithParam<AccessCase> {};

TEST_P(CanPlay, OpensDifficulties) {
  const AccessCase& c = GetParam();
  auto profile = WithRecords(c.records);
  profile.vipStages = c.vip;
  profile.legacyDifficulties = c.legacy;
  EXPECT_EQ(profile.CanPlay(c.song, c.difficulty), c.open);
}

// Each difficulty looks at the one directly below it: normal opens at 75 on easy, with 74.9 still
// locked, and 85 on normal opens hard, while even 100 on easy does not. Extreme asks for a diamond
// medal, 4, on hard, and no VIP entry replaces it. A VIP entry opens its own difficulty and not
// the next. The legacy flag works for the starter song but not for "x", and encore results open
// nothing here.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanPlay,
    ::testing::Values(
        AccessCase{"EasyAlways", {}, {}, false, "x", 0, true},
        AccessCase{"NormalLocked", {MakeRecord("x:easy:r1:score-5", 74.9)}, {}, false, "x", 1, false},
        AccessCase{"NormalByEasy", {MakeRecord("x:easy:r1:score-5", 75)}, {}, false, "x", 1, true},
        AccessCase{"HardByNormal", {MakeRecord("x:normal:r1:score-5", 85)}, {}, false, "x", 2, true},
        AccessCase{"HardLocked", {MakeRecord("x:easy:r1:score-5", 100)}, {}, false, "x", 2, false},
        AccessCase{"VipNormal", {}, {"x:normal"}, false, "x", 1, true},
        AccessCase{"VipHard", {}, {"x:hard"}, false, "x", 2, true},
        AccessCase{"VipNormalNotHard", {}, {"x:normal"}, false, "x", 2, false},
        AccessCase{"VipNeverExtreme", {}, {"x:normal", "x:hard", "x:full"}, false, "x", 3, false},
        AccessCase{"ExtremeNotByGold", {MakeRecord("x:hard:r1:score-5", 97, 3)}, {}, false, "x", 3, false},
        AccessCase{"ExtremeByDiamond", {MakeRecord("x:hard:r1:score-5", 99, 4)}, {}, false, "x", 3, true},
        AccessCase{"LegacyStarterHard", {}, {}, true, "ketra-lom", 2, true},
        AccessCase{"LegacyOtherSongLocked", {}, {}, true, "x", 2, false},
        AccessCase{"StarterWithoutLegacyLocked", {}, {}, false, "ketra-lom", 1, false},
        AccessCase{"EncoreDoesNotOpen", {MakeRecord("x:easy:r1:encore:score-5", 100)}, {}, false, "x", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit for the full song is 50, on any difficulty, and 49.9 stays below it. The gig is
// excluded even with 100. A "full" VIP entry opens its own song without any record.
TEST(TikoProfileAccess, FullSong) {
  auto profile = WithRecords({MakeRecord("a:easy:r1:score-5", 49.9)});
  EXPECT_FALSE(profile.CanPlayFull("a"));
  profile.records[0].accuracy = 50;  // older data carries the accuracy in the other field
  EXPECT_TRUE(profile.CanPlayFull("a"));
  EXPECT_FALSE(profile.CanPlayFull(""));
  profile.records.push_back(MakeRecord("tages-gig:d1:easy", 100));
  EXPECT_FALSE(profile.CanPlayFull("tages-gig"));
  profile.vipStages = {"b:full"};
  EXPECT_TRUE(profile.CanPlayFull("b"));
  EXPECT_FALSE(profile.CanPlayFull("c"));
}

// Starter songs are open from the beginning, others through openedSongs, and the chapter song
// through three cleared starters.
TEST(TikoProfileAccess, StarterLockedAndChapterSongs) {
  TikoProfile profile("/nowhere");
  EXPECT_TRUE(profile.SongOpen("ketra-lom"));
  EXPECT_TRUE(profile.SongOpen("samo-tirel-eng"));
  EXPECT_FALSE(profile.SongOpen("lumen"));
  EXPECT_FALSE(profile.SongOpen("nakvedo"));
  profile.openedSongs = {"lumen"};
  EXPECT_TRUE(profile.SongOpen("lumen"));
  profile.records = {MakeRecord("ketra-lom:easy:r1:score-5", 50), MakeRecord("vind-rost:normal:r1:score-5", 60)};
  // The two clears are on different difficulties; the count asks whether a song was cleared, not
  // how.
  EXPECT_EQ(profile.ChapterClears(), 2);
  EXPECT_FALSE(profile.SongOpen("nakvedo"));
  profile.records.push_back(MakeRecord("samo-tirel-eng:hard:r1:score-5", 70));
  EXPECT_EQ(profile.ChapterClears(), 3);
  // Opens from the records alone: the list still names just "lumen", and RepairAndMigrate has not
  // run.
  EXPECT_TRUE(profile.SongOpen("nakvedo"));
}

// A diamond on extreme is not enough, but medal 3 on normal is, so the check looks at the lower
// difficulties. FirstSteps is true for the profile without records and ends once some exist.
TEST(TikoProfileAccess, MasteredIgnoresExtreme) {
  auto profile = WithRecords({MakeRecord("a:extreme:r1:score-5", 99, 4)});
  EXPECT_FALSE(profile.Mastered("a"));
  profile.records.push_back(MakeRecord("a:normal:r1:score-5", 96, 3));
  EXPECT_TRUE(profile.Mastered("a"));
  EXPECT_FALSE(profile.FirstSteps());
  EXPECT_TRUE(TikoProfile("/nowhere").FirstSteps());
}

// The toggle saves by itself; the caller does not need a Save after it.
TEST(TikoProfileFavourites, ToggleAndSave) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  profile.ToggleFavourite("a");
  EXPECT_TRUE(profile.Favourite("a"));
  EXPECT_TRUE(FileExists(profile.PathName()));
  profile.ToggleFavourite("a");
  EXPECT_FALSE(profile.Favourite("a"));
}

// The return value is the new state: true after adding, false after removing. An empty id also
// gives false, but then nothing is changed and no file is written.
TEST(TikoProfileFavourites, StageWishes) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  EXPECT_FALSE(profile.ToggleStageWish(""));
  EXPECT_FALSE(FileExists(profile.PathName()));
  EXPECT_TRUE(profile.ToggleStageWish("web-1"));
  EXPECT_TRUE(profile.StageWished("web-1"));
  EXPECT_FALSE(profile.ToggleStageWish("web-1"));
  EXPECT_FALSE(profile.StageWished("web-1"));
}

TEST(TikoProfileFavourites, AFailedSaveReachesTheCallerAfterTheChange) {
  TempFolder folder;
  // A plain file sits where the profile's folder should be, so no file can be created below it.
  WriteText(folder / "blocked", "x");
  TikoProfile profile(folder / "blocked");
  EXPECT_THROW(profile.ToggleFavourite("a"), IoError);
  // The change in memory comes before the save and is not taken back. A caller that toggles again
  // after the error would remove the favourite instead of repeating the save.
  EXPECT_TRUE(profile.Favourite("a"));
}

// Ids count from 0, so Songs(2) ends with "song-1". Several checks below ask for the first id past
// the end.
std::vector<Song> Songs(int count, const std::string& prefix = "song-") {
  std::vector<Song> songs;
  for (int i = 0; i < count; ++i) songs.push_back(MakeSong(prefix + std::to_string(i)));
  return songs;
}

// UseCatalog takes a pointer, so the tests give the catalog a name and keep it alive while the
// profile uses it.
Catalog MakeCatalog(std::vector<Song> songs) {
  Catalog catalog;
  catalog.songs = std::move(songs);
  return catalog;
}

std::string CatalogText(const std::vector<Song>& songs) { return JsonWrite(MakeCatalog(songs)); }

// An id with capitals and a space, or one with path parts, is dropped when the catalog is taken
// over, while its valid neighbours stay. A null pointer removes the catalog again.
TEST(TikoCatalogState, UseCatalogKeepsSafeIds) {
  TikoProfile profile("/nowhere");
  auto songs = Songs(3);
  songs.push_back(MakeSong("Bad Id"));
  songs.push_back(MakeSong("../up"));
  Catalog catalog = MakeCatalog(songs);
  profile.UseCatalog(&catalog);
  EXPECT_TRUE(profile.CatalogSong("song-1"));
  EXPECT_FALSE(profile.CatalogSong("Bad Id"));
  EXPECT_FALSE(profile.CatalogSong("../up"));
  profile.UseCatalog(nullptr);
  EXPECT_FALSE(profile.CatalogSong("song-1"));
}

TEST(TikoCatalogState, WithoutACatalogTheBuiltInOneAnswers) {
  TikoProfile profile("/nowhere");
  EXPECT_FALSE(profile.CatalogSong("song-1"));
  // The first text is the built-in catalog, the second its optional update.
  profile.CatalogState()->SetResources(CatalogText(Songs(2)), std::nullopt);
  EXPECT_TRUE(profile.CatalogSong("song-1"));
  EXPECT_FALSE(profile.CatalogSong("song-2"));
  // A text that cannot be parsed leaves the built-in catalog without songs; the one set before is
  // not kept, and no exception reaches the caller.
  profile.CatalogState()->SetResources(std::string("not json"), std::nullopt);
  EXPECT_FALSE(profile.CatalogSong("song-1"));
}

TEST(TikoCatalogState, TourNeedsMoreThan36Songs) {
  TikoProfile profile("/nowhere");
  EXPECT_TRUE(profile.ActiveTourSongs().empty());
  auto tour = Songs(37, "tour-");
  profile.SetActiveTourSongs(&tour);
  // The size is asserted first because front() below needs a list that is not empty.
  ASSERT_EQ(profile.ActiveTourSongs().size(), 37u);
  auto shorter = Songs(36);
  Catalog catalog = MakeCatalog(shorter);
  // 36 songs are one too few, so the tour of 37 set before stays and still begins with "tour-0".
  profile.UseCatalog(&catalog);
  EXPECT_EQ(profile.ActiveTourSongs().front().id, "tour-0");
  auto longer = Songs(38);
  profile.SetActiveTourSongs(&longer);
  EXPECT_EQ(profile.ActiveTourSongs().size(), 38u);
}

// The limit of 36 does not apply to this source: 3 built-in songs and 1 new one make a tour of 4.
// The update replaces a song with the same id in its old position, so index 1 now has chapter 4,
// and an unknown id goes to the end.
TEST(TikoCatalogState, TourFromTheBuiltInCatalogAndItsUpdate) {
  TikoProfile profile("/nowhere");
  auto builtIn = Songs(3);
  Song changed = MakeSong("song-1", 4);
  std::string update = JsonWrite(MakeCatalog({changed, MakeSong("new-song", 2)}));
  profile.CatalogState()->SetResources(CatalogText(builtIn), std::nullopt);
  EXPECT_TRUE(profile.ActiveTourSongs().empty()) << "the update is needed too";
  profile.CatalogState()->SetResources(CatalogText(builtIn), update);
  const auto& tour = profile.ActiveTourSongs();
  ASSERT_EQ(tour.size(), 4u);
  EXPECT_EQ(tour[1].chapter, 4);
  EXPECT_EQ(tour[3].id, "new-song");
}

TEST(TikoCatalogState, RestoredProfileSeesTheSameCatalog) {
  TikoProfile profile("/nowhere");
  auto songs = Songs(2);
  Catalog catalog = MakeCatalog(songs);
  profile.UseCatalog(&catalog);
  // The second profile shares the catalog state of the first, so it knows the catalog without a
  // UseCatalog call of its own.
  TikoProfile restored("/nowhere", profile.CatalogState());
  EXPECT_TRUE(restored.CatalogSong("song-0"));
}

// The count has two sources. With 11 known ids it uses the built-in catalog and its update, where
// "song-0" and "extra-0" match. With 12 it uses the catalog itself, where "song-0" and "song-1"
// match and the repeated "song-1" counts once. Both give 2, from different songs.
TEST(TikoCatalogState, PlayedCatalogCount) {
  TikoProfile profile("/nowhere");
  profile.playedSongs = {"song-0", "song-1", "song-1", "extra-0", "other"};
  profile.CatalogState()->SetResources(CatalogText(Songs(1)), CatalogText(Songs(1, "extra-")));
  Catalog eleven = MakeCatalog(Songs(11));
  profile.UseCatalog(&eleven);
  EXPECT_EQ(profile.PlayedCatalogCount(), 2) << "11 known ids count over the built-in catalog and update";
  Catalog twelve = MakeCatalog(Songs(12));
  profile.UseCatalog(&twelve);
  EXPECT_EQ(profile.PlayedCatalogCount(), 2);
  // The last id of the twelve, absent from the other sources, so the rise to 3 shows which catalog
  // is counted.
  profile.playedSongs.push_back("song-11");
  EXPECT_EQ(profile.PlayedCatalogCount(), 3);
}

}  // namespace
}  // namespace tiko

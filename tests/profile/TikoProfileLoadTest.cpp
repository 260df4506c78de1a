/*
 * Checks how a profile comes off the disk: which of the candidate files is taken, what is logged,
 * which copies are kept, and how older versions and the earlier app's data are converted. Load
 * tests write texts through LoadSetup, start a LogCapture where messages matter, call Load, and
 * then compare both the returned profile and the files left behind. A load may save by itself, so
 * the files have to be in place before it and are read back after it. The import and repair steps
 * are also called directly on a fresh profile, which keeps file selection out of those checks.
 */
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/TempFolder.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr std::uint64_t kMaxRead = 16 * 1024 * 1024;

// The path comes from __FILE__, so the source tree has to be present when the tests run, and a
// relative path from the build must still resolve from the working directory.
std::string Fixture(std::string_view name) {
  return std::filesystem::path(__FILE__).parent_path().string() + "/fixtures/" + std::string(name);
}

std::string FixtureText(std::string_view name) { return ReadText(Fixture(name), kMaxRead); }

// Two separate temporary folders: the profile's own one and the one of the earlier app. The second
// stays empty unless a test writes to it, so an import there finds nothing.
struct LoadSetup {
  TempFolder data;
  TempFolder legacy;
  std::string Path() const { return data / "tiko-mirel-progress.json"; }
  // The suffix picks the candidate: "" is the profile file itself, ".previous" gives
  // "tiko-mirel-progress.json.previous".
  void Write(std::string_view suffix, std::string_view text) const { WriteText(Path() + std::string(suffix), text); }
  std::unique_ptr<TikoProfile> Load() const {
    // The callback gets its own copy of the path and so holds no reference to this setup.
    std::string folder = legacy.Path();
    return TikoProfile::Load(data.Path(), [folder] { return folder; });
  }
};

// Parsing and dumping may change the layout of the text. Tests that compare files byte by byte
// therefore keep the returned string instead of the fixture.
std::string WithVersion(const std::string& text, int version) {
  JsonValue value = JsonParse(text);
  value["version"] = version;
  return JsonDump(value);
}

// The JSON comparison covers all written fields at once against a profile that was merely
// constructed. The empty folder shows that a load with nothing to read does not save.
TEST(Load, FreshInstallWritesNothingAndWarnsNothing) {
  LoadSetup setup;
  LogCapture log;
  auto profile = setup.Load();
  EXPECT_EQ(JsonWrite(*profile), JsonWrite(TikoProfile(setup.data.Path())));
  EXPECT_TRUE(ListFiles(setup.data.Path()).empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST(Load, AnInvalidFileFallsBackToThePreviousCopy) {
  LoadSetup setup;
  // "{}" is valid JSON, so it passes the parser and is refused for having no records.
  setup.Write("", "{}");
  TikoProfile good(setup.data.Path());
  good.xp = 4321;
  setup.Write(".previous", JsonWrite(good, true));
  LogCapture log;
  auto profile = setup.Load();
  EXPECT_EQ(profile->xp, 4321);
  EXPECT_TRUE(log.Contains("Spielstand konnte nicht gelesen werden; Sicherung wird geprüft: Invalid profile"));
  // Load reports the broken file through this flag and leaves it where it is; setting it aside
  // waits for the first save.
  EXPECT_TRUE(profile->FileUnreadable());
  EXPECT_FALSE(FileExists(setup.Path() + ".unreadable"));
  EXPECT_EQ(ReadText(setup.Path(), kMaxRead), "{}");
  // The first save keeps the broken file aside and leaves the good copy in place.
  std::string previous = ReadText(setup.Path() + ".previous", kMaxRead);
  profile->Save();
  EXPECT_EQ(ReadText(setup.Path() + ".unreadable", kMaxRead), "{}");
  EXPECT_EQ(ReadText(setup.Path() + ".previous", kMaxRead), previous);
  EXPECT_EQ(setup.Load()->xp, 4321);
}

// Texts that give no profile at all, an empty file left by a crash among them.
TEST(Load, TextsWithoutAProfileAreAnInvalidProfile) {
  for (const char* text : {"{}", "", " \n", "null", R"({"records": null})"}) {
    // A fresh setup per text, so that no copy from the round before can serve as a fallback.
    LoadSetup setup;
    setup.Write("", text);
    LogCapture log;
    // Three of the texts parse as JSON, the empty and the blank one do not. All must end in the
    // same message, so it cannot be the parser's own.
    setup.Load();
    EXPECT_TRUE(log.Contains("Spielstand konnte nicht gelesen werden; Sicherung wird geprüft: Invalid profile"))
        << "[" << text << "]";
  }
}

TEST(Load, AFileCutOffInTheTokenNeverLogsTheToken) {
  LoadSetup setup;
  TikoProfile cut(setup.data.Path());
  cut.arenaToken = TikoProfile::NewArenaToken();
  std::string text = JsonWrite(cut, true);
  // Keeps the first 40 characters of the token and drops the rest, which leaves the JSON string
  // open and makes the parser stop inside the token.
  setup.Write("", text.substr(0, text.find(cut.arenaToken) + 40));
  LogCapture log;
  setup.Load();
  EXPECT_TRUE(log.Contains("Spielstand konnte nicht gelesen werden; Sicherung wird geprüft: "));
  // The file holds just these 40 characters, so looking for the whole token would succeed even if
  // the message quoted the text.
  EXPECT_FALSE(log.Contains(cut.arenaToken.substr(0, 40)));
}

// Neither the profile file nor ".previous" exists here, so the value 77 can come from ".next"
// alone.
TEST(Load, AnUnfinishedNextFileIsTheLastResort) {
  LoadSetup setup;
  TikoProfile good(setup.data.Path());
  good.xp = 77;
  setup.Write(".next", JsonWrite(good, true));
  auto profile = setup.Load();
  EXPECT_EQ(profile->xp, 77);
}

// Read from ".next", the profile lives in that file only: a save cut off while writing must not
// have been writing over it. Both with no profile file and with an unreadable one.
TEST(Load, TheNextSaveKeepsTheOnlyGoodCopyUntilTheNewFileIsInPlace) {
  for (bool brokenFile : {false, true}) {
    LoadSetup setup;
    if (brokenFile) setup.Write("", "{ broken");
    TikoProfile good(setup.data.Path());
    good.xp = 77;
    std::string text = JsonWrite(good, true);
    setup.Write(".next", text);
    auto profile = setup.Load();
    // Starts as false, so the test also fails if the save never reports the NextWritten step.
    bool nextKept = false;
    profile->ObserveSaves([&](AtomicWriteStep step) {
      // At this step the new text is on disk but not yet in place. If ".next" still equals the old
      // text, the new one was written under another name and a crash now would lose nothing.
      if (step == AtomicWriteStep::NextWritten) nextKept = ReadText(setup.Path() + ".next", kMaxRead) == text;
    });
    // The value must differ from 77: with equal texts, writing over ".next" would go unnoticed.
    profile->xp = 78;
    profile->Save();
    EXPECT_TRUE(nextKept) << brokenFile;
    EXPECT_EQ(setup.Load()->xp, 78) << brokenFile;
    if (brokenFile) {
      EXPECT_EQ(ReadText(setup.Path() + ".unreadable", kMaxRead), "{ broken");
    }
  }
}

// One text has the wrong type for records and the other is no JSON, so no candidate is left and
// the import runs.
TEST(Load, NothingReadableKeepsEveryCandidateAndImportsTheEarlierApp) {
  LoadSetup setup;
  setup.Write("", "{\"records\": 5}");
  setup.Write(".previous", "garbage");
  WriteText(setup.legacy / "settings.cfg", "offset_ms=100\n");
  LogCapture log;
  auto profile = setup.Load();
  // Unlike the fallback to ".previous", where the copy waits for a save, the broken files are
  // already set aside when Load returns.
  EXPECT_EQ(ReadText(setup.Path() + ".unreadable", kMaxRead), "{\"records\": 5}");
  EXPECT_EQ(ReadText(setup.Path() + ".previous.unreadable", kMaxRead), "garbage");
  // offset_ms=100 is in milliseconds and the field in seconds: 100 / 1000 = 0.1.
  EXPECT_FLOAT_EQ(profile->offset, 0.1f);
  EXPECT_EQ(profile->vBalance, 30);
  // There was no ".next" file, so no kept copy of it may appear either.
  EXPECT_FALSE(FileExists(setup.Path() + ".next.unreadable"));
}

TEST(Load, AFailingFilesFolderCallSkipsTheImport) {
  LoadSetup setup;
  LogCapture log;
  // The folder is asked for through a callback that may throw. Load has to catch that, log the
  // reason and still return a profile.
  auto profile = TikoProfile::Load(setup.data.Path(), []() -> std::string { throw InvalidOperation("no activity"); });
  ASSERT_NE(profile, nullptr);
  EXPECT_TRUE(log.Contains("Übernahme fehlgeschlagen: no activity"));
}

// An absent cueVolume reads as 0.65 and an absent autoUpdateDownload as true, while haptics and
// previewVolume become false and 0. The second half stores 0 and false on purpose: they must
// survive, so the defaults depend on the key being absent and not on the value being zero.
TEST(Load, MissingKeysReadAsZeroValuesExceptTheTwoTestedOnes) {
  LoadSetup setup;
  setup.Write("", R"({"version": 15, "records": [], "approach": 1.75, "volume": 1})");
  auto profile = setup.Load();
  EXPECT_FLOAT_EQ(profile->cueVolume, 0.65f);
  EXPECT_TRUE(profile->autoUpdateDownload);
  EXPECT_FALSE(profile->haptics);
  EXPECT_FLOAT_EQ(profile->previewVolume, 0);

  setup.Write("", R"({"version": 15, "records": [], "cueVolume": 0, "autoUpdateDownload": false})");
  profile = setup.Load();
  EXPECT_FLOAT_EQ(profile->cueVolume, 0);
  EXPECT_FALSE(profile->autoUpdateDownload);
  // The file already has the current version, so there is no upgrade and no backup.
  EXPECT_FALSE(FileExists(setup.Path() + ".v15.backup"));
}

// Runs the whole chain of conversions on one file. The expected values depend on the order of the
// steps: medals must exist before trophies are paid, and the balance is reset before the trophies
// are added to it.
TEST(Load, VersionOnePassesEveryStep) {
  LoadSetup setup;
  setup.Write("", FixtureText("profile-v1.json"));
  auto p = setup.Load();
  EXPECT_EQ(p->version, 15);
  EXPECT_TRUE(p->legacyDifficulties);
  EXPECT_TRUE(p->previews);
  EXPECT_FLOAT_EQ(p->previewVolume, 0.65f);
  EXPECT_TRUE(p->hitAccents);
  EXPECT_FLOAT_EQ(p->hitPunch, 0.65f);
  EXPECT_TRUE(p->arcadeMode);
  EXPECT_TRUE(p->stageLyrics);
  EXPECT_EQ(p->branding, "zelm");
  // Migrate (4.9 → calm), then the arcade mapping keeps calm.
  EXPECT_FLOAT_EQ(p->approach, 2.15f);
  // Medals from best accuracies, one miss below 100 %.
  EXPECT_EQ(p->ExactBest("ketra-lom:normal")->medal, 3);
  EXPECT_EQ(p->ExactBest("vind-rost:easy")->medal, 4);
  EXPECT_EQ(p->ExactBest("samo-tirel-eng:easy")->medal, 0);
  // Two distinct clean runs on the key; the repeated id counts once, the run with misses not at all.
  EXPECT_EQ(p->ExactBest("ketra-lom:normal")->flawless, 2);
  // The old balance is replaced by 15 V per level (500 experience: level 3), then trophies are paid.
  EXPECT_TRUE(p->Marked("v:loyalty"));
  EXPECT_TRUE(p->Marked("v:clear:ketra-lom"));
  EXPECT_TRUE(p->Marked("v:medal:ketra-lom:normal:arcade:3"));
  EXPECT_TRUE(p->Marked("v:medal:vind-rost:easy:arcade:4"));
  EXPECT_FALSE(p->Marked("v:clear:samo-tirel-eng"));
  // Adds up the trophies the profile really holds instead of fixing the list. Level 3 gives 3 * 15
  // = 45; with spark and diamond, for example, the balance would be 45 + 15 + 50 = 110. An id not
  // named here adds 0, so a further paid trophy would fail the check.
  std::int32_t trophies = 0;
  for (const std::string& id : p->achievements)
    trophies += id == "spark" ? 15 : id == "flawless" ? 25 : id == "diamond" ? 50 : 0;
  EXPECT_EQ(p->vBalance, 45 + trophies);
  // The backup must be the untouched old text, while the profile file next to it has already been
  // saved with version 15.
  EXPECT_EQ(ReadText(setup.Path() + ".v1.backup", kMaxRead), FixtureText("profile-v1.json"));
  EXPECT_EQ(JsonParse(ReadText(setup.Path(), kMaxRead))["version"], 15);
}

TEST(Load, VersionNineConvertsToTheVEconomy) {
  LoadSetup setup;
  setup.Write("", FixtureText("profile-v9.json"));
  auto p = setup.Load();
  EXPECT_TRUE(p->Marked("v:clear:vind-rost"));
  EXPECT_TRUE(p->Marked("v:medal:vind-rost:hard:arcade:2"));
  EXPECT_TRUE(p->Marked("v:medal:vind-rost:normal:full:1"));
  // A record earns the mark of the medal it reached, 2, and not the next one up.
  EXPECT_FALSE(p->Marked("v:medal:vind-rost:hard:arcade:3"));
  // The prefix check rules out marks with anything after the gig's name, such as a date. "solo" is
  // a song name without a difficulty and earns no clear either.
  EXPECT_FALSE(p->MarkedPrefix("v:clear:tages-gig"));
  EXPECT_FALSE(p->Marked("v:clear:solo"));
  // Level 4 gives 60 V; then spark (15), diamond (50) and hard (40).
  EXPECT_EQ(p->vBalance, 60 + 15 + 50 + 40);
}

// Both loads read the same content and differ in the version number alone. 120 - 100 = 20 V is
// therefore what the step for version 13 pays back; a version 12 file must not receive it.
TEST(Load, VersionThirteenRepaysTwoTrophies) {
  LoadSetup setup;
  setup.Write("", FixtureText("profile-v13.json"));
  EXPECT_EQ(setup.Load()->vBalance, 120);
  // Replaces the file that the first load has saved as version 15. Without this the second load
  // would find nothing to convert.
  setup.Write("", WithVersion(FixtureText("profile-v13.json"), 12));
  EXPECT_EQ(setup.Load()->vBalance, 100);
}

// Offset, menuClicks and stageTheme end at the same values that the direct RepairAndMigrate test
// expects, so loading an old file goes through that repair too.
TEST(Load, VersionFourteenRepairsItsValues) {
  LoadSetup setup;
  setup.Write("", FixtureText("profile-v14.json"));
  auto p = setup.Load();
  EXPECT_FLOAT_EQ(p->offset, 0.3f);
  EXPECT_EQ(p->menuClicks, 2);
  EXPECT_EQ(p->stageTheme, "amber");
  EXPECT_EQ(p->branding, "gosk");
  EXPECT_FLOAT_EQ(p->cueVolume, 0);
  EXPECT_FLOAT_EQ(p->approach, 1.45f);
  EXPECT_EQ(p->openedSongs, (std::vector<std::string>{"ketra-lom", "nakvedo", "lusk", "brenna"}));
  EXPECT_EQ(p->vBalance, 70 + 15);
  EXPECT_TRUE(FileExists(setup.Path() + ".v14.backup"));
}

TEST(Load, ANewerVersionIsKeptAsABackupAndNotSavedAtLoad) {
  LoadSetup setup;
  setup.Write("", FixtureText("profile-v16.json"));
  auto p = setup.Load();
  EXPECT_EQ(p->version, 15);
  // The profile in memory is already version 15, so a later save would replace the newer text. The
  // copy has to exist before that, and load itself leaves the file alone.
  EXPECT_EQ(ReadText(setup.Path() + ".v16.backup", kMaxRead), FixtureText("profile-v16.json"));
  EXPECT_EQ(ReadText(setup.Path(), kMaxRead), FixtureText("profile-v16.json"));
}

class EveryEarlierVersion : public ::testing::TestWithParam<int> {};

TEST_P(EveryEarlierVersion, LoadsIntoTheCurrentVersionOnce) {
  LoadSetup setup;
  // The content is that of version 14 under each older number, so the early steps also have to
  // cope with values that are already in the newer form.
  std::string text = WithVersion(FixtureText("profile-v14.json"), GetParam());
  setup.Write("", text);
  auto p = setup.Load();
  EXPECT_EQ(p->version, 15);
  // For parameter 7 this is the profile path followed by ".v7.backup".
  std::string backup = setup.Path() + ".v" + std::to_string(GetParam()) + ".backup";
  EXPECT_EQ(ReadText(backup, kMaxRead), text);
  std::string saved = ReadText(setup.Path(), kMaxRead);
  EXPECT_EQ(JsonParse(saved)["version"], 15);
  // The second start reads version 15 and neither saves nor copies again.
  auto again = setup.Load();
  EXPECT_EQ(ReadText(setup.Path(), kMaxRead), saved);
  EXPECT_EQ(JsonWrite(*again), JsonWrite(*p));
}

// Range excludes its end: the versions are 0 to 14, and 15 is the current one.
INSTANTIATE_TEST_SUITE_P(Versions, EveryEarlierVersion, ::testing::Range(0, 15));

TEST(Load, AFailedUpgradeSaveKeepsTheLoadedProfile) {
  LoadSetup setup;
  setup.Write("", FixtureText("profile-v14.json"));
  // A folder with the name of the ".next" file makes the save fail. The upgrade must then be
  // logged and the converted profile still returned.
  CreateFolders(setup.Path() + ".next");
  LogCapture log;
  auto p = setup.Load();
  EXPECT_EQ(p->version, 15);
  EXPECT_TRUE(log.Contains("Aktualisierter Spielstand noch nicht gespeichert: "));
}

TEST(ImportLegacy, SettingsAndRecordsOfTheEarlierApp) {
  TempFolder data;
  TikoProfile p(data.Path());
  LogCapture log;
  p.ImportLegacy(Fixture("legacy-good"));
  EXPECT_FALSE(p.haptics);
  EXPECT_FLOAT_EQ(p.offset, 0.3f);
  // 10 to the power of -0.3 is about 0.501, the amplitude factor for -6 dB.
  EXPECT_NEAR(p.volume, std::pow(10.0, -0.3), 1e-6);
  ASSERT_EQ(p.records.size(), 2u);
  const TikoRecord* hard = p.ExactBest("ketra-lom:hard");
  // Stops here when the record is absent, since the next lines read through the pointer.
  ASSERT_NE(hard, nullptr);
  EXPECT_EQ(hard->score, 1500);
  EXPECT_EQ(hard->combo, 40);
  EXPECT_DOUBLE_EQ(hard->best_accuracy, 88.5);
  EXPECT_EQ(p.ExactBest("vind-rost:easy")->score, 77);
  EXPECT_TRUE(log.Lines().empty());
  // The earlier app's files stay as they were.
  EXPECT_EQ(ReadText(Fixture("legacy-good") + "/settings.cfg", kMaxRead).substr(0, 14), "haptics = True");
}

// Values that are not finite fall back to 0 for the offset and 1 for the volume. The cut-off
// record ends the import with a message, but the record read before it stays.
TEST(ImportLegacy, NonFiniteNumbersAndACutOffRecord) {
  TempFolder data;
  TikoProfile p(data.Path());
  LogCapture log;
  p.ImportLegacy(Fixture("legacy-nan"));
  EXPECT_FLOAT_EQ(p.offset, 0);
  EXPECT_FLOAT_EQ(p.volume, 1);
  EXPECT_EQ(p.records.size(), 1u);
  EXPECT_TRUE(
      log.Contains("Frühere Spielstände bleiben unverändert. Übernahme fehlgeschlagen: Incomplete legacy record"));
  // What was imported is writable.
  EXPECT_NO_THROW(p.Save());
}

// The earlier app's files hold whatever it stored; a record the reader stops in is logged
// without the reader's quote of it.
TEST(ImportLegacy, AReadersErrorNeverLogsTheText) {
  const std::string secret = TikoProfile::NewArenaToken();
  struct Case {
    const char* name;
    std::string record;
  };
  // The raw control character right after the secret is not allowed in a JSON string. The reader
  // stops there, where an error text quoting its surroundings would include the secret.
  const Case cases[] = {
      {"control character after a text", R"({"score": 5, "note": ")" + secret + "\x01\"}"},
      {"line break in a text", R"({"score": 5, "note": ")" + secret + "\n\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder legacy;
    WriteText(legacy / "progress.json", R"({"ketra-lom:hard": )" + c.record + "}");
    TikoProfile p("/unused");
    LogCapture log;
    p.ImportLegacy(legacy.Path());
    EXPECT_TRUE(log.Contains("Frühere Spielstände bleiben unverändert. Übernahme fehlgeschlagen: "));
    // Sixteen characters are enough to catch a shortened quote as well.
    EXPECT_FALSE(log.Contains(secret.substr(0, 16)));
  }
}

TEST(ImportLegacy, AHugeFileIsNotRead) {
  TempFolder data;
  TempFolder legacy;
  WriteText(legacy / "settings.cfg", "offset_ms=-100\n");
  // The record stands in front of 9 MiB of padding, so reading just the start of the file would
  // already produce it. An empty record list shows that the file was refused as a whole.
  std::string huge = "{\"ketra-lom:easy\": {\"score\": 1}, \"pad\": \"" + std::string(9 * 1024 * 1024, 'x') + "\"}";
  WriteText(legacy / "progress.json", huge);
  TikoProfile p(data.Path());
  LogCapture log;
  p.ImportLegacy(legacy.Path());
  // The settings are still imported; the refused progress file does not undo them.
  EXPECT_FLOAT_EQ(p.offset, -0.1f);
  EXPECT_TRUE(p.records.empty());
  EXPECT_TRUE(log.Contains("Übernahme fehlgeschlagen"));
}

// Builds about two million characters with 600,000 quotes, three per round, and keys that no
// object follows. A scan that went to the end of the text again from each quote would take
// quadratic time and show up as a test that hardly finishes. Just the last key has a record.
TEST(ImportLegacy, ManyQuotesScanInOnePass) {
  TempFolder data;
  TempFolder legacy;
  std::string text = "{";
  for (int i = 0; i < 200000; ++i) text += "\"a:easy\" \"";
  text += "\"song:normal\": {\"score\": 3}}";
  WriteText(legacy / "progress.json", text);
  TikoProfile p(data.Path());
  p.ImportLegacy(legacy.Path());
  ASSERT_EQ(p.records.size(), 1u);
  EXPECT_EQ(p.records[0].key, "song:normal");
}

}  // namespace
}  // namespace tiko

namespace tiko {
namespace {

// Finite numbers outside their range move to the nearest limit, previewVolume 3 to 1 for instance.
// Numbers that are not finite take a default instead, so -INFINITY gives 0.65 for hitPunch and not
// a lower limit. Unknown names fall back to a fixed choice.
TEST(RepairAndMigrate, BringsEveryValueIntoItsRange) {
  TempFolder data;
  TikoProfile p(data.Path());
  p.offset = 0.5f;
  p.menuClicks = 7;
  p.vBalance = -4;
  // Two thousand million still fits into 32 signed bits, whose maximum is 2,147,483,647, so the
  // cap is tested without an overflow in the test itself.
  p.xp = 2'000'000'000;
  p.stageTheme = "no-such-theme";
  // Names are compared with their case: "gosk" is a valid branding, "Gosk" is not.
  p.branding = "Gosk";
  p.volume = std::nanf("");
  p.previewVolume = 3;
  p.hitPunch = -INFINITY;
  p.approach = 9;
  p.equippedNoteSkin = "not-owned";
  p.equippedFinish = "not-owned";
  p.equippedRoom = "no-such-room";
  p.RepairAndMigrate();
  EXPECT_FLOAT_EQ(p.offset, 0.3f);
  EXPECT_EQ(p.menuClicks, 2);
  EXPECT_EQ(p.vBalance, 0);
  EXPECT_EQ(p.xp, 1'000'000'000);
  EXPECT_EQ(p.stageTheme, "amber");
  EXPECT_EQ(p.branding, "zelm");
  EXPECT_FLOAT_EQ(p.volume, 1);
  EXPECT_FLOAT_EQ(p.previewVolume, 1);
  EXPECT_FLOAT_EQ(p.hitPunch, 0.65f);
  EXPECT_FLOAT_EQ(p.approach, 2.15f);
  EXPECT_EQ(p.equippedNoteSkin, "classic");
  EXPECT_EQ(p.equippedCardFrame, "classic");
  EXPECT_EQ(p.equippedFinish, "vinyl");
  EXPECT_EQ(p.equippedRoom, "studio");
  EXPECT_NO_THROW(p.Save());
}

TEST(RepairAndMigrate, CountsPlaysGigsAndTheChapterSong) {
  TempFolder data;
  TikoProfile p(data.Path());
  for (const char* song : {"ketra-lom", "vind-rost", "samo-tirel-eng"})
    p.records.push_back(TikoRecord{.key = std::string(song) + ":easy:r1:score-5", .attempts = 1, .best_accuracy = 60});
  // The gig's record must not show up among the played songs below.
  p.records.push_back(TikoRecord{.key = "tages-gig:2026-01-01:score-5", .attempts = 1});
  TikoRun gig;
  gig.song = "tages-gig";
  gig.accuracy = 70;
  gig.perfectPlus = 120;
  // Two equal runs count as two gigs, and the best perfectPlus stays 120 instead of adding up to
  // 240.
  p.runs = {gig, gig};
  p.rewards = {"v:gig:a", "v:gig:b", "v:gig:c"};
  p.RepairAndMigrate();
  EXPECT_EQ(p.playedSongs, (std::vector<std::string>{"ketra-lom", "vind-rost", "samo-tirel-eng"}));
  EXPECT_EQ(p.CountGigHistory(), 2);
  // Three "v:gig:" rewards outweigh the two runs in the history, which gives 3 completed gigs.
  EXPECT_EQ(p.completedGigs, 3);
  EXPECT_EQ(p.maxPerfectPlus, 120);
  // The three songs with an accuracy of 60 open the chapter song, and the repair stores it in the
  // list.
  EXPECT_EQ(p.openedSongs, std::vector<std::string>{"nakvedo"});
  EXPECT_TRUE(p.SongOpen("nakvedo"));
}

}  // namespace
}  // namespace tiko

/*
 * Checks how the profile file is written, replaced and recovered, and also the ledger of reward
 * keys, the arena identity and the weekly counts. A save writes the new text to ".next", keeps the
 * old file as ".previous", puts the new one in place, and then flushes to the disk on another
 * thread after the call has returned. The failure tests stop that sequence with a limited file
 * size, a blocked path, an observer that throws, or a forked child that kills itself. Afterwards
 * they read the files back, with ReadProfileText and LoadableText playing the part of a start-up.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "base/FileSizeLimit.h"
#include "base/Files.h"
#include "base/Json.h"
#include "base/Log.h"
#include "base/TempFolder.h"
#include "profile/ProfileTestData.h"
#include "profile/TikoProfile.h"

namespace tiko {
namespace {

constexpr std::uint64_t kMaxRead = 16 * 1024 * 1024;

std::string Read(const std::string& path) { return ReadText(path, kMaxRead); }

// The plain read of a saved profile text; none when the text is not a profile.
std::optional<std::string> ReadProfileText(const std::string& path) {
  // A missing file and a damaged one both give none, so the caller can simply go on to the next
  // candidate.
  if (!FileExists(path)) return std::nullopt;
  try {
    std::string text = Read(path);
    JsonValue value = JsonParse(text);
    // Fields missing from the JSON are no error when a profile is read, so without this check any
    // object, even an empty one, would pass as a profile.
    if (!value.is_object() || !value.contains("records")) return std::nullopt;
    TikoProfile profile("unused");
    // The profile is thrown away; only whether the conversion raises counts. The raw text is
    // returned so that callers can compare it byte for byte.
    FromJsonInto(value, profile);
    return text;
  } catch (const Error&) {
    return std::nullopt;
  }
}

// What a start-up would find: the file, then its ".previous" copy, then an unfinished ".next".
std::optional<std::string> LoadableText(const std::string& path) {
  // The order matters: ".next" is tried last, so a text that was never put in place cannot win
  // over a readable file.
  for (const char* suffix : {"", ".previous", ".next"})
    if (auto text = ReadProfileText(path + suffix)) return text;
  return std::nullopt;
}

TEST(TikoProfileFile, NewProfileHasTheDefaults) {
  // The folder need not exist, because nothing touches the disk until a save.
  TikoProfile profile("/nowhere");
  EXPECT_EQ(profile.arenaAlias, "Flow-Artist");
  EXPECT_EQ(profile.equippedCardFrame, "gold");
  EXPECT_EQ(profile.equippedStageTheme, "amber");
  EXPECT_EQ(profile.vBalance, 30);
  EXPECT_EQ(profile.version, 15);
  EXPECT_FLOAT_EQ(profile.previewVolume, 0.65f);
  EXPECT_FLOAT_EQ(profile.approach, 1.75f);
  EXPECT_EQ(profile.selectedSong, "ketra-lom");
  EXPECT_EQ(profile.hapticStyle, 1);
  EXPECT_TRUE(profile.arcadeMode);
  EXPECT_TRUE(profile.records.empty());
  EXPECT_TRUE(profile.seasonPass.tiers.empty());
  EXPECT_EQ(profile.PathName(), "/nowhere/tiko-mirel-progress.json");
}

TEST(TikoProfileFile, ConstructorWritesNothing) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  EXPECT_TRUE(ListFiles(folder.Path()).empty());
}

TEST(TikoProfileFile, EveryFieldIsWrittenInKeyOrder) {
  // Compared as a sequence with the keys of the saved file, so a field that is added, dropped or
  // moved in the profile needs the same change here.
  const std::vector<std::string> keys = {"arenaAlias",
                                         "arenaClient",
                                         "arenaToken",
                                         "arenaPending",
                                         "arenaHistory",
                                         "unlockedCosmetics",
                                         "encoreSongs",
                                         "vipStages",
                                         "achievements",
                                         "playedSongs",
                                         "equippedNoteSkin",
                                         "equippedPadSkin",
                                         "equippedHitEffect",
                                         "equippedStageTheme",
                                         "equippedCardFrame",
                                         "equippedFinish",
                                         "streakDays",
                                         "lastPlayedDay",
                                         "rescueDay",
                                         "rescuePreviousDays",
                                         "maxPerfectPlus",
                                         "completedGigs",
                                         "competitionPending",
                                         "stageWishes",
                                         "customSetlist",
                                         "equippedRoom",
                                         "unlockedRooms",
                                         "statsConsent",
                                         "version",
                                         "stageLyrics",
                                         "autoUpdateDownload",
                                         "branding",
                                         "vBalance",
                                         "freeRun",
                                         "stageTheme",
                                         "arcadeMode",
                                         "openedSongs",
                                         "records",
                                         "runs",
                                         "favourites",
                                         "rewards",
                                         "xp",
                                         "legacyDifficulties",
                                         "previews",
                                         "reducedEffects",
                                         "tutorialSeen",
                                         "seenSlides",
                                         "seenSmall",
                                         "previewVolume",
                                         "cueVolume",
                                         "menuClicks",
                                         "selectedSong",
                                         "selectedDifficulty",
                                         "haptics",
                                         "hitAccents",
                                         "hitPunch",
                                         "hapticStyle",
                                         "graphicsQuality",
                                         "limitTo60",
                                         "showPerformance",
                                         "approach",
                                         "volume",
                                         "offset",
                                         "reaches",
                                         "seasonPass",
                                         "loungeNextWalletUtc",
                                         "loungeLastCreditUtc",
                                         "loungeLastCredit",
                                         "loungeLastBonus",
                                         "loungeBalanceBefore",
                                         "loungeReviveVoucher",
                                         "loungeLastOrigin",
                                         "vWish",
                                         "weekly"};
  TempFolder folder;
  TikoProfile profile(folder.Path());
  test::Populate(profile);
  profile.Save();
  JsonValue saved = JsonParse(Read(profile.PathName()));
  std::vector<std::string> written;
  for (const auto& item : saved.items()) written.push_back(item.key());
  EXPECT_EQ(written, keys);
  // Guards the nested records by their number of fields only; a new field in a run or a
  // competition entry changes these counts.
  EXPECT_EQ(saved["runs"][0].size(), 51u);
  EXPECT_EQ(saved["competitionPending"][0].size(), 15u);
}

TEST(TikoProfileFile, NoPendingActionIsWrittenAsAnEmptyRecord) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  profile.Save();
  std::string text = Read(profile.PathName());
  JsonValue saved = JsonParse(text);
  EXPECT_EQ(saved["arenaPending"], JsonParse(R"({"kind": "", "json": "", "tx": "", "cost": 0})"));
  EXPECT_EQ(saved["weekly"]["week"], "");
  // The 28 characters run from the opening brace to the first comma, so a byte-order mark or any
  // blank in the layout would shift them.
  EXPECT_EQ(text.substr(0, 28), R"({"arenaAlias":"Flow-Artist",)") << "compact layout, no byte-order mark";
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(TikoProfileFile, FullyPopulatedProfileRoundTripsByteForByte) {
  TempFolder first;
  TempFolder second;
  TikoProfile profile(first.Path());
  test::Populate(profile);
  profile.Save();
  std::string saved = Read(profile.PathName());

  // A folder of its own keeps the second save from overwriting the text it is compared with.
  TikoProfile read(second.Path());
  JsonReadInto(saved, read);
  read.Save();
  EXPECT_EQ(Read(read.PathName()), saved);
  // Equal texts cannot reveal a field that is missing from both, so the values are compared as
  // well.
  EXPECT_EQ(read.runs, profile.runs);
  EXPECT_EQ(read.competitionPending, profile.competitionPending);
  EXPECT_EQ(read.weekly, profile.weekly);
  EXPECT_EQ(read.offset, profile.offset);
}

// Each save writes the canonical compact text of the profile as it is, a shorter one after a
// longer one too.
TEST(TikoProfileFile, TheFileIsTheCompactTextOfTheProfile) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  test::Populate(profile);
  profile.Save();
  EXPECT_EQ(Read(profile.PathName()), JsonWrite(profile));
  // Makes the next text shorter, so remains of the longer file would show up at its end.
  profile.records.clear();
  profile.Save();
  EXPECT_EQ(Read(profile.PathName()), JsonWrite(profile));
}

TEST(TikoProfileFile, SaveRefreshesTheCopiedLooks) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  // Save copies equippedNoteSkin into equippedCardFrame and stageTheme into equippedStageTheme. A
  // value set directly on one of the copies is lost at the next save, so change the source field.
  profile.equippedNoteSkin = "ruby";
  profile.stageTheme = "night";
  profile.Save();
  EXPECT_EQ(profile.equippedCardFrame, "ruby");
  EXPECT_EQ(profile.equippedStageTheme, "night");
}

TEST(TikoProfileFile, FirstSaveMakesNoPreviousCopySecondKeepsTheFirst) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  profile.Save();
  std::string path = profile.PathName();
  EXPECT_TRUE(FileExists(path));
  EXPECT_FALSE(FileExists(path + ".previous"));
  EXPECT_FALSE(FileExists(path + ".next"));
  std::string first = Read(path);

  // Makes the second text differ from the first, so that a ".previous" holding the new state would
  // be noticed.
  profile.vBalance = 99;
  profile.Save();
  EXPECT_EQ(Read(path + ".previous"), first);
  EXPECT_NE(Read(path), first);
  EXPECT_FALSE(FileExists(path + ".next"));
}

TEST(TikoProfileFile, SaveCreatesTheMissingDataFolder) {
  TempFolder folder;
  // Two levels are missing here, and the save creates both.
  TikoProfile profile(folder / "data/deeper");
  profile.Save();
  EXPECT_TRUE(FileExists(profile.PathName()));
}

// A save that cannot be written raises from the call that asked for it, a transaction puts every
// field back, and the files stay those of the last good save, with nothing half-written beside.
TEST(TikoProfileFile, FailedSaveRaisesAndKeepsTheFiles) {
  struct Case {
    const char* name;
    bool folderInTheWay;  // a folder where the ".next" file should go; else a disk without room
    bool transaction;
  };
  const Case cases[] = {
      {"folder in the way", true, false},
      {"folder in the way, transaction", true, true},
      {"full disk", false, false},
      {"full disk, transaction", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    TikoProfile profile(folder.Path());
    // Two good saves with different balances give a current file and a ".previous" that can be
    // told apart, both of which must outlive the failure.
    profile.Save();
    profile.vBalance = 77;
    profile.Save();
    std::string path = profile.PathName();
    std::string current = Read(path);
    std::string previous = Read(path + ".previous");
    if (c.folderInTheWay) CreateFolders(path + ".next");
    // Ten bytes more than the current file is enough for the profile as it stands but not once it
    // holds 40 runs, so the write breaks off partway.
    std::uint64_t room = c.folderInTheWay ? RLIM_INFINITY : current.size() + 10;
    LimitedRun run = RunWithFileSizeLimit(room, [&] {
      profile.runs.resize(40);  // more text than there is room for
      try {
        if (c.transaction)
          profile.BackstageTransaction([&] { profile.vBalance = 5; }, true);
        else
          profile.Save();
      } catch (const IoError&) {
        // The runs were resized before the transaction began, so a correct rollback restores the
        // balance to 77 and still leaves 40 runs. Any other result throws a different error, whose
        // text then fails the message check below.
        if (c.transaction && (profile.vBalance != 77 || profile.runs.size() != 40))
          throw std::logic_error("not put back");
        throw;
      }
    });
    EXPECT_TRUE(run.raised);
    // The system's own error text tells the two causes apart and shows that the save failed for
    // the intended reason.
    EXPECT_NE(run.message.find(c.folderInTheWay ? "Is a directory" : "File too large"), std::string::npos)
        << run.message;
    EXPECT_EQ(Read(path), current);
    EXPECT_EQ(Read(path + ".previous"), previous);
    EXPECT_EQ(FileExists(path + ".next"), false);
  }
}

// Saves written by the earlier app, and by this one before its files became compact, are indented.
TEST(TikoProfileFile, AnIndentedFileLoadsAndIsSavedCompact) {
  TempFolder folder;
  TikoProfile written(folder.Path());
  test::Populate(written);
  written.version = 15;
  std::string compact = JsonWrite(written);
  // The second argument asks for the indented layout. Writing the file directly avoids Save, which
  // would make it compact.
  WriteText(written.PathName(), JsonWrite(written, true));
  auto loaded = TikoProfile::Load(folder.Path(), {});
  EXPECT_EQ(loaded->records, written.records);
  EXPECT_EQ(loaded->runs, written.runs);
  loaded->Save();
  // JSON escapes line breaks inside strings, so a raw one could only come from an indented layout.
  EXPECT_EQ(Read(written.PathName()).find('\n'), std::string::npos);
  EXPECT_EQ(JsonParse(Read(written.PathName()))["records"], JsonParse(compact)["records"]);
}

// The flush to the disk runs behind the save; one that fails is raised by the next save, whose
// change a transaction then puts back, and only once.
TEST(TikoProfileFile, AFailedFlushIsRaisedByTheNextSave) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  // FolderSynced is reached after the file has been replaced and Save has returned, so the error
  // cannot reach the call that caused it and is held for the next one.
  profile.ObserveSaves([](AtomicWriteStep step) {
    if (step == AtomicWriteStep::FolderSynced) throw IoError("profile", "Input/output error");
  });
  profile.vBalance = 40;
  profile.Save();
  // With the observer gone, the exception below can only be the one held over from the first save.
  profile.ObserveSaves({});
  EXPECT_THROW(profile.BackstageTransaction([&] { profile.vBalance = 41; }, true), IoError);
  EXPECT_EQ(profile.vBalance, 40);
  // The 41 must not be on the disk either: the held error is raised without the new state
  // replacing the file.
  EXPECT_EQ(JsonParse(Read(profile.PathName()))["vBalance"], 40);
  // The error has been reported once, so the same kind of change now goes through.
  EXPECT_TRUE(profile.BackstageTransaction([&] { profile.vBalance = 42; }, true));
  // Waits for the flush that runs behind the save, so that its outcome is settled before the file
  // is read.
  TikoProfile::FinishSaves();
  EXPECT_EQ(JsonParse(Read(profile.PathName()))["vBalance"], 42);
}

TEST(TikoProfileFile, SaveIntoAFileInsteadOfAFolderRaises) {
  TempFolder folder;
  WriteText(folder / "blocked", "x");
  // The data folder's path is taken by a plain file, so the folder can be neither used nor
  // created.
  TikoProfile profile(folder / "blocked");
  EXPECT_THROW(profile.Save(), IoError);
}

TEST(TikoProfileFile, UnreadableFileIsKeptAsideAndThePreviousCopyStays) {
  TempFolder folder;
  TikoProfile profile(folder.Path());
  std::string path = profile.PathName();
  profile.Save();
  // The second save is what creates the ".previous" copy that has to survive.
  profile.Save();
  std::string good = Read(path + ".previous");
  WriteText(path, "{ broken");

  // The profile came from ".previous"; the next save must not copy the broken file over it.
  profile.SetFileUnreadable(true);
  profile.vBalance = 500;
  profile.Save();
  EXPECT_EQ(Read(path + ".previous"), good);
  EXPECT_EQ(Read(path + ".unreadable"), "{ broken");
  EXPECT_EQ(JsonParse(Read(path))["vBalance"], 500);
  EXPECT_FALSE(profile.FileUnreadable());

  // From then on saves go back to keeping ".previous".
  std::string saved = Read(path);
  // Saves the same state again, so ".previous" receives the text of the save before, no longer the
  // old good copy.
  profile.Save();
  EXPECT_EQ(Read(path + ".previous"), saved);
}

TEST(TikoProfileFile, KeepCopyKeepsTheFirstCopyOnly) {
  TempFolder folder;
  std::string path = folder / "file.json";
  WriteText(path, "first");
  // The second argument is a suffix added to the path. A copy that already exists is left alone,
  // so the oldest state is the one that is kept.
  TikoProfile::KeepCopy(path, ".v14.backup");
  WriteText(path, "second");
  TikoProfile::KeepCopy(path, ".v14.backup");
  EXPECT_EQ(Read(path + ".v14.backup"), "first");
  // The copy is built under ".next" and then renamed, so nothing may remain under that name.
  EXPECT_FALSE(FileExists(path + ".v14.backup.next"));
}

TEST(TikoProfileFile, KeepCopyReplacesAPartialCopyOfACrashedAttempt) {
  TempFolder folder;
  std::string path = folder / "file.json";
  WriteText(path, "whole content");
  // An unfinished ".next" from an earlier attempt is neither completed nor taken for a finished
  // copy; the whole content is written again.
  WriteText(path + ".unreadable.next", "who");
  TikoProfile::KeepCopy(path, ".unreadable");
  EXPECT_EQ(Read(path + ".unreadable"), "whole content");
}

TEST(TikoProfileFile, KeepCopyOfAMissingFileDoesNothing) {
  TempFolder folder;
  LogCapture log;
  // There is nothing to lose when the source is missing, so this is not treated as a failure and
  // logs nothing.
  TikoProfile::KeepCopy(folder / "missing.json", ".unreadable");
  EXPECT_FALSE(FileExists(folder / "missing.json.unreadable"));
  EXPECT_TRUE(log.Lines().empty());
}

TEST(TikoProfileFile, KeepCopyLogsFailuresAndGoesOn) {
  TempFolder folder;
  std::string path = folder / "file.json";
  WriteText(path, "x");
  LogCapture log;
  // The suffix makes a path below "file.json", which is a file and not a folder, so the copy
  // cannot be created. The call must log this and return without throwing.
  TikoProfile::KeepCopy(path, "/into/missing/folder");
  EXPECT_TRUE(log.Contains("Sicherungskopie fehlgeschlagen: "));
}

// A save killed at each of its steps leaves a profile that a start-up can read, holding either
// the old or the new state.
class InterruptedSave : public ::testing::TestWithParam<std::tuple<AtomicWriteStep, bool>> {};

TEST_P(InterruptedSave, LeavesTheOldOrTheNewState) {
  auto [step, firstSave] = GetParam();
  TempFolder folder;
  TikoProfile profile(folder.Path());
  test::Populate(profile);
  std::string path = profile.PathName();
  std::optional<std::string> before;
  // Two saves leave both the file and ".previous" in place with the same text, so the old state is
  // recognised whichever of them is read.
  if (!firstSave) {
    profile.Save();
    profile.Save();
    before = Read(path);
  }
  profile.vBalance = 4242;
  profile.records.push_back(test::MakeRecord("samo-tirel-eng:easy:r1:score-5", 80));
  // Taken before the fork, because the child changes only its own copy of the memory; parent and
  // child share nothing but the files.
  std::string after = JsonWrite(profile);

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGKILL cannot be caught, so no destructor or cleanup runs and the files stay exactly as
    // they were at that step.
    profile.ObserveSaves([killAt = step](AtomicWriteStep reached) {
      if (reached == killAt) ::raise(SIGKILL);
    });
    // An exception must not escape into the test framework of the forked copy. It is swallowed and
    // the child exits normally, which the parent then reports as a save that was not interrupted.
    try {
      profile.Save();
      TikoProfile::FinishSaves();  // the last step is reached behind the save, on the flushing thread
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // This also requires a first save to report the PreviousCopied step although it has no old file
  // to copy.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not interrupted";

  auto loaded = LoadableText(path);
  ASSERT_TRUE(loaded) << "no readable profile left";
  // After an interrupted first save there is no old state, so only the new one is accepted. When
  // it is killed at NextWritten, that text is found in ".next".
  bool isOld = before && *loaded == *before;
  EXPECT_TRUE(isOld || *loaded == after);
  // From Replaced onwards the main file holds the new state. Before that, an earlier save's file
  // is still in place and is found ahead of ".next".
  bool replaced = step == AtomicWriteStep::Replaced || step == AtomicWriteStep::FolderSynced;
  if (replaced) {
    EXPECT_EQ(*loaded, after);
  } else if (before) {
    EXPECT_EQ(*loaded, *before);
  }
  // Whatever the moment, the file itself is never half-written.
  if (FileExists(path)) {
    // Checks the main file by itself, since LoadableText would hide damage there by falling back
    // to a copy.
    EXPECT_TRUE(ReadProfileText(path));
  }
}

// The app ended at once after a save returned, its flush to the disk still running: a crash of
// the app, not a power loss, so the new state is what the next start finds.
TEST(TikoProfileFile, AnAppEndedRightAfterASaveKeepsTheNewState) {
  for (bool firstSave : {true, false}) {
    SCOPED_TRACE(firstSave ? "first save" : "later save");
    TempFolder folder;
    TikoProfile profile(folder.Path());
    test::Populate(profile);
    if (!firstSave) profile.Save();
    profile.vBalance = 4343;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child does not call FinishSaves, so it dies while the flush may still be running. A save
    // that raises exits with code 2 instead, and the parent's signal check fails on that.
    if (child == 0) {
      try {
        profile.Save();
      } catch (...) {
        ::_exit(2);
      }
      ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto loaded = LoadableText(profile.PathName());
    ASSERT_TRUE(loaded);
    // Data already handed to the system outlives the process that wrote it, so the new balance
    // must be found even without a finished flush.
    EXPECT_EQ(JsonParse(*loaded)["vBalance"], 4343);
  }
}

// Four steps, each for a first and a later save, give eight runs.
INSTANTIATE_TEST_SUITE_P(EveryStep, InterruptedSave,
                         ::testing::Combine(::testing::Values(AtomicWriteStep::NextWritten,
                                                              AtomicWriteStep::PreviousCopied,
                                                              AtomicWriteStep::Replaced, AtomicWriteStep::FolderSynced),
                                            ::testing::Bool()));

TEST(TikoProfileLedger, MarkAnswersWhetherTheKeyWasNew) {
  TikoProfile profile("/nowhere");
  EXPECT_TRUE(profile.Mark("v:loyalty"));
  EXPECT_FALSE(profile.Mark("v:loyalty"));
  EXPECT_TRUE(profile.Mark("v:clear:ketra-lom"));
  // The list keeps the order of marking, and the refused second mark has added nothing.
  EXPECT_EQ(profile.rewards, (std::vector<std::string>{"v:loyalty", "v:clear:ketra-lom"}));
  EXPECT_TRUE(profile.Marked("v:loyalty"));
  EXPECT_FALSE(profile.Marked("v:level:2"));
  // Asks whether some key begins with the text; here "v:clear:ketra-lom" does.
  EXPECT_TRUE(profile.MarkedPrefix("v:clear:"));
}

TEST(TikoProfileLedger, FollowsAListReplacedWhole) {
  TikoProfile profile("/nowhere");
  profile.Mark("a");
  profile.Mark("b");
  // A snapshot read back over the profile replaces the list.
  JsonReadInto(R"({"rewards": ["c", "d"]})", profile);
  EXPECT_FALSE(profile.Marked("a"));
  EXPECT_FALSE(profile.Mark("c"));
  EXPECT_TRUE(profile.Mark("a"));
  // A plain assignment to the public field tells the profile nothing, so the next Mark has to
  // notice the new list by itself. Answers based on the old list would refuse "c", which is now
  // new.
  profile.rewards = {"x"};
  EXPECT_FALSE(profile.Mark("x"));
  EXPECT_TRUE(profile.Mark("c"));
  EXPECT_EQ(profile.rewards, (std::vector<std::string>{"x", "c"}));
}

TEST(TikoProfileLedger, CopiesKeepTheirOwnLedger) {
  TikoProfile profile("/nowhere");
  profile.Mark("a");
  // Copies must be independent in both directions: "b" marked in the copy is still new in the
  // original.
  TikoProfile copy = profile;
  EXPECT_TRUE(copy.Mark("b"));
  EXPECT_FALSE(profile.Marked("b"));
  EXPECT_TRUE(profile.Mark("b"));
}

TEST(TikoProfileLedger, DuplicateKeysInAStoredListAreFine) {
  TikoProfile profile("/nowhere");
  profile.rewards = {"a", "a", "b"};
  EXPECT_FALSE(profile.Mark("a"));
  EXPECT_TRUE(profile.Mark("c"));
  // Stored duplicates are kept, not tidied away: three entries plus the new "c" make four.
  EXPECT_EQ(profile.rewards.size(), 4u);
}

TEST(TikoProfileArena, IdentityIsRandomLowerCaseHex) {
  // Upper-case digits count as wrong here. An empty text would pass this test, so the lengths are
  // checked separately.
  auto hex = [](const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  };
  std::string client = TikoProfile::NewArenaClient();
  std::string token = TikoProfile::NewArenaToken();
  EXPECT_EQ(client.size(), 32u);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_TRUE(hex(client));
  EXPECT_TRUE(hex(token));
  // Each call draws a new value, so a caller has to store the result if the identity is to last.
  EXPECT_NE(TikoProfile::NewArenaClient(), client);
  EXPECT_NE(TikoProfile::NewArenaToken(), token);
}

TEST(TikoWeeklyProgress, CountsEachGoal) {
  // Goal 0 counts the first list and goal 1 the second, giving 3 and 1. Goal 2 turns the flawless
  // flag into 0 or 1.
  TikoWeeklyProgress weekly{"2026-01-05", {"a", "b", "c"}, {"pop"}, false, 0, false, false};
  EXPECT_EQ(weekly.Count(0), 3);
  EXPECT_EQ(weekly.Count(1), 1);
  EXPECT_EQ(weekly.Count(2), 0);
  weekly.flawless = true;
  EXPECT_EQ(weekly.Count(2), 1);
  // An index past the known goals is answered like goal 2 and does not raise.
  EXPECT_EQ(weekly.Count(5), weekly.Count(2));
}

}  // namespace
}  // namespace tiko

/*
 * Exercises the file functions on real files in temporary folders. The largest part concerns
 * WriteTextAtomic, which writes a temporary file, keeps the old one as ".previous" and renames the
 * new one into place; tests interrupt it by exceptions, kills and a size limit, then look at what
 * a reader would find. Hooks called after each step and child processes make those moments
 * repeatable. The rest covers reading, copying, moving, listing and the rules for paths and names.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileSizeLimit.h"
#include "base/TempFolder.h"

namespace tiko {
namespace {

// One MiB, well above the texts that are read back through Read.
constexpr std::uint64_t kLimit = 1 << 20;

std::string Read(const std::string& path) { return ReadText(path, kLimit); }

// What a loader does: the file itself, else its ".previous" copy, else nothing.
std::optional<std::string> ReadWithFallback(const std::string& path) {
  // The order matters: the copy holds older text, so it may be used only when the file itself is
  // absent or cannot be read.
  for (const std::string& candidate : {path, path + ".previous"}) {
    if (!FileExists(candidate)) continue;
    try {
      return ReadText(candidate, kLimit);
    } catch (const IoError&) {
    }
  }
  return std::nullopt;
}

// Returns the error so that a test can look at its path and message. When nothing is raised it
// records a failure and returns an empty error, so the test continues; other exceptions pass
// through.
template <class F>
IoError CatchIo(F&& action) {
  try {
    action();
  } catch (const IoError& error) {
    return error;
  }
  ADD_FAILURE() << "no IoError raised";
  return IoError("", "");
}

TEST(FilesAtomicWrite, FirstWriteMakesNoPreviousCopySecondKeepsTheOld) {
  TempFolder temp;
  std::string path = temp / "progress.json";
  WriteTextAtomic(path, "one");
  EXPECT_EQ(Read(path), "one");
  // On a first write there is no old text to keep, so no ".previous" may appear.
  EXPECT_FALSE(FileExists(path + ".previous"));
  EXPECT_FALSE(FileExists(path + ".next"));
  WriteTextAtomic(path, "two");
  EXPECT_EQ(Read(path), "two");
  EXPECT_EQ(Read(path + ".previous"), "one");
  EXPECT_FALSE(FileExists(path + ".next"));
}

TEST(FilesAtomicWrite, WithoutPreviousAndOtherSuffix) {
  TempFolder temp;
  std::string path = temp / "verified-audio.json";
  WriteTextAtomic(path, "one", {.temporarySuffix = ".tmp", .keepPrevious = false});
  WriteTextAtomic(path, "two", {.temporarySuffix = ".tmp", .keepPrevious = false});
  EXPECT_EQ(Read(path), "two");
  EXPECT_FALSE(FileExists(path + ".previous"));
  EXPECT_FALSE(FileExists(path + ".tmp"));
}

TEST(FilesAtomicWrite, LeftoverTornTemporaryIsOverwritten) {
  TempFolder temp;
  std::string path = temp / "catalog.json";
  // The leftover is longer than the new text. If it were written over without being cut to length,
  // 4995 of its characters would follow "short".
  WriteText(path + ".next", std::string(5000, 'x'));
  WriteTextAtomic(path, "short");
  EXPECT_EQ(Read(path), "short");
}

TEST(FilesAtomicWrite, StepsArriveInOrder) {
  TempFolder temp;
  std::string path = temp / "p.json";
  WriteText(path, "old");
  std::vector<AtomicWriteStep> steps;
  // With the default options the flush of the folder is part of the call, so all four steps have
  // been reported when it returns.
  WriteTextAtomic(path, "new", {.afterStep = [&](AtomicWriteStep step) { steps.push_back(step); }});
  EXPECT_EQ(steps, (std::vector<AtomicWriteStep>{AtomicWriteStep::NextWritten, AtomicWriteStep::PreviousCopied,
                                                 AtomicWriteStep::Replaced, AtomicWriteStep::FolderSynced}));
}

TEST(FilesAtomicWrite, FailureRaisesIoErrorAndLeavesTheFile) {
  TempFolder temp;
  std::string path = temp / "p.json";
  WriteText(path, "old");
  // A folder where the temporary file should go makes the first step fail.
  CreateFolders(path + ".next");
  // The error names the temporary file, where the trouble is, and not the file the caller asked
  // for.
  IoError error = CatchIo([&] { WriteTextAtomic(path, "new"); });
  EXPECT_EQ(error.Path(), path + ".next");
  EXPECT_FALSE(error.SystemMessage().empty());
  EXPECT_EQ(Read(path), "old");
}

// A step that fails (here: the hook raises after it) leaves the file and ".previous" as they were
// until the rename, and no temporary file under any name.
TEST(FilesAtomicWrite, AFailedStepLeavesBothCopiesAsTheyWere) {
  struct Case {
    AtomicWriteStep failAfter;
    const char* file;
    const char* previous;
  };
  // Until the rename ".previous" must still read "older", even after the step that prepares its
  // replacement. Once Replaced has been reported the write has taken effect, and a later failure
  // does not undo it.
  const Case cases[] = {
      {AtomicWriteStep::NextWritten, "old", "older"},
      {AtomicWriteStep::PreviousCopied, "old", "older"},
      {AtomicWriteStep::Replaced, "new", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failAfter));
    TempFolder temp;
    std::string path = temp / "p.json";
    // Two writes set up both copies: "older" moves to ".previous" when "old" arrives.
    WriteTextAtomic(path, "older");
    WriteTextAtomic(path, "old");
    AtomicWriteOptions failing{.afterStep = [&](AtomicWriteStep step) {
      if (step == c.failAfter) throw IoError(path, "simulated failure");
    }};
    CatchIo([&] { WriteTextAtomic(path, "new", failing); });
    EXPECT_EQ(Read(path), c.file);
    EXPECT_EQ(Read(path + ".previous"), c.previous);
    EXPECT_FALSE(FileExists(path + ".next"));
    EXPECT_FALSE(FileExists(path + ".previous.next"));
  }
}

// A writer killed after each step (or before the first, or as soon as the call has returned)
// leaves a state from which the fallback reader gets the old or the new text in full, and the new
// text once the rename has happened; with the flush in the background too.
TEST(FilesAtomicWrite, KilledAtEveryStepReaderGetsOldOrNew) {
  struct Case {
    const char* name;
    std::optional<AtomicWriteStep> killAfter;  // nullopt: killed before the write starts, or on return
    bool keepPrevious;
    bool background = false;
    bool killOnReturn = false;
  };
  // Two kinds of row have no step: without killOnReturn the child dies before writing, with it
  // right after the call returns, when a background flush may still be pending.
  const Case cases[] = {
      {"before start", std::nullopt, true},
      {"after next written", AtomicWriteStep::NextWritten, true},
      {"after previous copied", AtomicWriteStep::PreviousCopied, true},
      {"after replaced", AtomicWriteStep::Replaced, true},
      {"after folder synced", AtomicWriteStep::FolderSynced, true},
      {"no previous, after next written", AtomicWriteStep::NextWritten, false},
      {"no previous, after replaced", AtomicWriteStep::Replaced, false},
      {"background, after next written", AtomicWriteStep::NextWritten, true, true},
      {"background, after previous copied", AtomicWriteStep::PreviousCopied, true, true},
      {"background, after replaced", AtomicWriteStep::Replaced, true, true},
      {"background, on return before the flush", std::nullopt, true, true, true},
      {"background, after the flush", AtomicWriteStep::FolderSynced, true, true},
      {"background, no previous, on return", std::nullopt, false, true, true},
  };
  // The texts differ in letter and length, so a mixed or shortened file equals neither.
  const std::string oldText(3000, 'o');
  const std::string newText(7000, 'n');
  for (const Case& c : cases) {
    for (bool hadOldFile : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (hadOldFile ? ", old file present" : ", first write"));
      TempFolder temp;
      std::string path = temp / "tiko-mirel-progress.json";
      if (hadOldFile) {
        WriteTextAtomic(path, "older");
        WriteTextAtomic(path, oldText);
      }
      // The write runs in a child process that kills itself. SIGKILL runs no destructors or
      // handlers, so the folder stays as a crash would leave it, and the parent can inspect it.
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        if (!c.killAfter && !c.killOnReturn) ::kill(::getpid(), SIGKILL);
        AtomicWriteOptions options;
        options.keepPrevious = c.keepPrevious;
        options.flushInBackground = c.background;
        options.afterStep = [&](AtomicWriteStep step) {
          // An empty optional equals no step, so in rows without a step this never fires.
          if (step == c.killAfter) ::kill(::getpid(), SIGKILL);
        };
        // An exception must not travel on into the test code copied into the child. The exit code
        // 2 makes the parent's signal check fail instead.
        try {
          WriteTextAtomic(path, newText, options);
          if (c.killOnReturn) ::kill(::getpid(), SIGKILL);
          // A background flush reports its step after the call has returned. Waiting here gives
          // the hook the chance to kill the child before it exits normally.
          FinishWrites();
        } catch (...) {
          ::_exit(2);
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      // A child that exits by itself never reached the chosen step, and the row would prove
      // nothing. This also requires PreviousCopied to be reported on a first write, when there is
      // no old file.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

      std::optional<std::string> seen = ReadWithFallback(path);
      // Relies on the order of the enum values: Replaced and what follows it come after the
      // rename. A call that has returned has renamed as well, even with its flush outstanding.
      bool renamed = c.killOnReturn || (c.killAfter && *c.killAfter >= AtomicWriteStep::Replaced);
      if (renamed) {
        EXPECT_EQ(seen, newText);
      } else if (hadOldFile) {
        // The reader must get the latest saved text, not "older" from the ".previous" copy.
        EXPECT_EQ(seen, oldText);
      } else {
        EXPECT_EQ(seen, std::nullopt);  // nothing was ever saved
      }
      // The file itself is never torn: it is absent or holds one full text.
      if (FileExists(path)) {
        std::string main = Read(path);
        EXPECT_TRUE(main == oldText || main == newText);
      }
      // The next write after the crash succeeds and cleans up.
      WriteTextAtomic(path, "after");
      EXPECT_EQ(Read(path), "after");
      EXPECT_FALSE(FileExists(path + ".next"));
      EXPECT_FALSE(FileExists(path + ".previous.next"));
    }
  }
}

TEST(FilesAtomicWrite, ThePreviousCopyIsASecondNameNotACopy) {
  TempFolder temp;
  std::string path = temp / "p.json";
  WriteTextAtomic(path, "one");
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  WriteTextAtomic(path, "two");
  struct stat previous {};
  ASSERT_EQ(::stat((path + ".previous").c_str(), &previous), 0);
  // Equal inode numbers mean that ".previous" is a hard link to the old file. The new text goes
  // into a different file, so the old content stays untouched under that name.
  EXPECT_EQ(previous.st_ino, before.st_ino);
  EXPECT_EQ(Read(path + ".previous"), "one");
}

// What a write cut off while it made ".previous" leaves: the staged name, even as a folder.
TEST(FilesAtomicWrite, LeftoversOfACutOffPreviousAreReplaced) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    TempFolder temp;
    std::string path = temp / "p.json";
    WriteTextAtomic(path, "one");
    if (folder)
      CreateFolders(path + ".previous.next");
    else
      WriteText(path + ".previous.next", "torn");
    if (folder) {
      // A folder under the staged name stops the write before the rename: the error names that
      // folder, the file keeps "one", and the new temporary file is removed.
      EXPECT_EQ(CatchIo([&] { WriteTextAtomic(path, "two"); }).Path(), path + ".previous.next");
      EXPECT_EQ(Read(path), "one");
      EXPECT_FALSE(FileExists(path + ".next"));
      continue;
    }
    WriteTextAtomic(path, "two");
    EXPECT_EQ(Read(path), "two");
    EXPECT_EQ(Read(path + ".previous"), "one");
    EXPECT_FALSE(FileExists(path + ".previous.next"));
  }
}

// A disk without room, at each point where a write needs some: the file and its ".previous" copy
// stay as they were, and nothing half-written is left under any name.
TEST(FilesAtomicWrite, FullDiskKeepsBothCopiesAndLeavesNoPartialFile) {
  constexpr std::uint64_t kRoom = 4096;
  struct Case {
    const char* name;
    std::size_t oldSize;  // 0: the first write
    std::size_t newSize;
    bool fails;
  };
  // Files may grow to 4096 bytes, so 10000 do not fit. In the third row the old file is larger
  // than that and the write must still succeed, because keeping it as ".previous" writes none of
  // its bytes again.
  const Case cases[] = {
      {"new text does not fit", 1000, 10000, true},
      {"first text does not fit", 0, 10000, true},
      {"old file larger than the room, new text fits", 10000, 1000, false},
      {"both fit", 1000, 2000, false},
  };
  for (const Case& c : cases) {
    for (bool background : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (background ? ", flushed in the background" : ""));
      TempFolder temp;
      std::string path = temp / "tiko-mirel-progress.json";
      const std::string oldText(c.oldSize, 'o');
      const std::string newText(c.newSize, 'n');
      if (c.oldSize > 0) {
        WriteTextAtomic(path, "older");
        WriteTextAtomic(path, oldText);
      }
      LimitedRun run = RunWithFileSizeLimit(kRoom, [&] {
        WriteTextAtomic(path, newText, {.flushInBackground = background});
        // The background flush belongs to the child process, so it has to be waited for there;
        // otherwise its errors would not reach the parent.
        FinishWrites();
      });
      EXPECT_EQ(run.raised, c.fails) << run.message;
      if (c.fails) {
        // This is the system's text for EFBIG, which shows that the write failed for the intended
        // reason.
        EXPECT_NE(run.message.find("File too large"), std::string::npos) << run.message;
      }
      // After a failure the old text must remain. On a first write that text is empty, which here
      // stands for no file at all.
      const std::string& expected = c.fails ? oldText : newText;
      if (expected.empty())
        EXPECT_FALSE(FileExists(path));
      else
        EXPECT_EQ(Read(path), expected);
      if (c.oldSize > 0) {
        EXPECT_EQ(Read(path + ".previous"), c.fails ? "older" : oldText);
      }
      EXPECT_FALSE(FileExists(path + ".next"));
      EXPECT_FALSE(FileExists(path + ".previous.next"));
    }
  }
}

// A flush that fails behind the write is raised by the next write of the same path, once, and
// never by writes of other paths.
TEST(FilesAtomicWrite, AFailedBackgroundFlushIsRaisedByTheNextWriteOfThePath) {
  TempFolder temp;
  std::string path = temp / "p.json";
  std::string other = temp / "q.json";
  // The hook fails at the last step, which runs behind the write, so the call that caused it
  // returns normally.
  AtomicWriteOptions failing{.flushInBackground = true, .afterStep = [](AtomicWriteStep step) {
                               if (step == AtomicWriteStep::FolderSynced) throw IoError("disk", "Input/output error");
                             }};
  WriteTextAtomic(path, "one", failing);
  // The failure pending for the first path must not surface here.
  WriteTextAtomic(other, "other", {.flushInBackground = true});
  EXPECT_EQ(CatchIo([&] { WriteTextAtomic(path, "two", {.flushInBackground = true}); }).SystemMessage(),
            "Input/output error");
  EXPECT_EQ(Read(path), "one");  // the raising write wrote nothing
  // The error was handed over by the previous call, so this retry goes through.
  WriteTextAtomic(path, "two", {.flushInBackground = true});
  FinishWrites();
  EXPECT_EQ(Read(path), "two");

  WriteTextAtomic(path, "three", failing);
  // FinishWrites raises a pending failure too, for callers that write no more to that path.
  EXPECT_EQ(CatchIo([] { FinishWrites(); }).SystemMessage(), "Input/output error");
  FinishWrites();  // raised once
}

TEST(FilesWrite, PlainTextAndBytesReplaceTheContent) {
  TempFolder temp;
  std::string path = temp / "tiko-performance.json";
  WriteText(path, "a longer first text");
  WriteText(path, "short");
  EXPECT_EQ(Read(path), "short");
  // Zero bytes at both ends show that the content is not treated as a C string.
  std::vector<std::uint8_t> bytes = {0, 1, 2, 255, 0};
  WriteBytes(path, bytes);
  // The limit equals the size of the file: it is the largest size accepted.
  EXPECT_EQ(ReadBytes(path, 5), bytes);
  WriteText(path, "");
  EXPECT_EQ(Read(path), "");
}

TEST(FilesRead, SizeLimitRefusesLongerFiles) {
  struct Case {
    std::size_t size;
    std::uint64_t limit;
    bool accepted;
  };
  // The edge is tested on both sides: 2097152 bytes pass a limit of 2097152 and one more is
  // refused. A limit of 0 still admits an empty file.
  const Case cases[] = {
      {0, 0, true}, {1, 0, false}, {2097152, 2097152, true}, {2097153, 2097152, false}, {10, 100, true}};
  TempFolder temp;
  std::string path = temp / "f";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
    WriteText(path, std::string(c.size, 'q'));
    if (c.accepted) {
      EXPECT_EQ(ReadText(path, c.limit).size(), c.size);
      EXPECT_EQ(ReadBytes(path, c.limit).size(), c.size);
    } else {
      EXPECT_EQ(CatchIo([&] { ReadText(path, c.limit); }).Path(), path);
      EXPECT_EQ(CatchIo([&] { ReadBytes(path, c.limit); }).Path(), path);
    }
  }
}

TEST(FilesRead, MissingFileOrFolderRaises) {
  TempFolder temp;
  IoError missing = CatchIo([&] { ReadText(temp / "none", kLimit); });
  EXPECT_EQ(missing.Path(), temp / "none");
  EXPECT_EQ(missing.SystemMessage(), "No such file or directory");
  EXPECT_EQ(CatchIo([&] { ReadText(temp.Path(), kLimit); }).Path(), temp.Path());
}

TEST(FilesSync, FilesAndFoldersSyncAndMissingOnesRaise) {
  TempFolder temp;
  const std::string file = JoinPath(temp.Path(), "a.txt");
  WriteText(file, "a");
  EXPECT_NO_THROW(SyncFile(file));
  EXPECT_NO_THROW(SyncFolder(temp.Path()));
  const std::string missing = JoinPath(temp.Path(), "missing");
  EXPECT_EQ(CatchIo([&] { SyncFile(missing); }).Path(), missing);
  EXPECT_EQ(CatchIo([&] { SyncFolder(missing); }).Path(), missing);
}

TEST(FilesCopy, OverwriteRules) {
  TempFolder temp;
  std::string a = temp / "a", b = temp / "b";
  WriteText(a, "alpha");
  CopyFile(a, b, false);
  EXPECT_EQ(Read(b), "alpha");
  WriteText(a, "beta");
  // The target is in the way, so the error names it and not the source.
  EXPECT_EQ(CatchIo([&] { CopyFile(a, b, false); }).Path(), b);
  EXPECT_EQ(Read(b), "alpha");
  CopyFile(a, b, true);
  EXPECT_EQ(Read(b), "beta");
  // Onto itself: refused, and the source keeps its bytes.
  CatchIo([&] { CopyFile(a, a, true); });
  EXPECT_EQ(Read(a), "beta");
  EXPECT_EQ(CatchIo([&] { CopyFile(temp / "none", b, true); }).Path(), temp / "none");
}

TEST(FilesCopy, FullDiskLeavesNoPartialTarget) {
  TempFolder temp;
  std::string source = temp / "a";
  WriteText(source, std::string(10000, 'a'));
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite ? "over an old target" : "new target");
    std::string target = temp / "b";
    if (overwrite) WriteText(target, "old");
    LimitedRun run = RunWithFileSizeLimit(4096, [&] { CopyFile(source, target, overwrite, true); });
    EXPECT_TRUE(run.raised);
    EXPECT_NE(run.message.find("File too large"), std::string::npos) << run.message;
    // No target may remain in either round. Unlike an atomic write, a failed overwrite also loses
    // the old target, so callers cannot count on it.
    EXPECT_FALSE(FileExists(target));
    EXPECT_EQ(FileLength(source), 10000);
  }
}

TEST(FilesCopy, LargeFileCopiesWhole) {
  TempFolder temp;
  // The odd 17 bytes leave a partial block at the end for a buffer of any usual size.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  // The values repeat every 251 bytes, a prime, so a block copied to the wrong place or twice
  // would not match.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 % 251);
  WriteText(temp / "a", big);
  CopyFile(temp / "a", temp / "b", false);
  EXPECT_EQ(ReadText(temp / "b", big.size()), big);
}

TEST(FilesMove, FilesAndFoldersNeverReplaceATarget) {
  TempFolder temp;
  WriteText(temp / "a", "alpha");
  MovePath(temp / "a", temp / "b");
  EXPECT_FALSE(FileExists(temp / "a"));
  EXPECT_EQ(Read(temp / "b"), "alpha");

  // A folder moves with its contents in one step, so the final name appears only with everything
  // in it.
  CreateFolders(temp / "song-r1.partial");
  WriteText(temp / "song-r1.partial/complete", "x");
  MovePath(temp / "song-r1.partial", temp / "song-r1");
  EXPECT_EQ(Read(temp / "song-r1/complete"), "x");
  EXPECT_FALSE(FolderExists(temp / "song-r1.partial"));

  WriteText(temp / "c", "gamma");
  // The error names the occupied target, and both files keep their content.
  EXPECT_EQ(CatchIo([&] { MovePath(temp / "c", temp / "b"); }).Path(), temp / "b");
  EXPECT_EQ(Read(temp / "b"), "alpha");
  EXPECT_EQ(Read(temp / "c"), "gamma");
  CreateFolders(temp / "other");
  // Folders follow the same rule, and the refused source stays where it was.
  CatchIo([&] { MovePath(temp / "other", temp / "song-r1"); });
  EXPECT_TRUE(FolderExists(temp / "other"));
  EXPECT_EQ(CatchIo([&] { MovePath(temp / "none", temp / "d"); }).Path(), temp / "none");
}

TEST(FilesFolders, CreateDeleteAndRefusals) {
  TempFolder temp;
  std::string deep = temp / "songs/a/b";
  CreateFolders(deep);
  CreateFolders(deep);  // existing is fine
  EXPECT_TRUE(FolderExists(deep));
  WriteText(temp / "file", "x");
  // A file in place of the folder, or of one of its parents, is an error and is not replaced.
  CatchIo([&] { CreateFolders(temp / "file"); });
  CatchIo([&] { CreateFolders(temp / "file/sub"); });

  CatchIo([&] { DeleteEmptyFolder(temp / "songs/a"); });  // not empty
  EXPECT_TRUE(FolderExists(deep));
  DeleteEmptyFolder(deep);
  EXPECT_FALSE(FolderExists(deep));
  // A missing folder is an error here, while DeleteFile below accepts a missing file.
  CatchIo([&] { DeleteEmptyFolder(temp / "none"); });

  DeleteFile(temp / "file");
  EXPECT_FALSE(FileExists(temp / "file"));
  DeleteFile(temp / "file");  // missing is fine
  // DeleteFile refuses a folder instead of removing it.
  EXPECT_EQ(CatchIo([&] { DeleteFile(temp / "songs"); }).Path(), temp / "songs");
  EXPECT_TRUE(FolderExists(temp / "songs"));
}

TEST(FilesList, OrdinalOrderFoldersApartFromFiles) {
  TempFolder temp;
  for (const char* name : {"song-r2", "song-r10", "Song-r3", "a"}) CreateFolders(temp / name);
  for (const char* name : {"zeta.json", "complete", "Backing.ogg"}) WriteText(temp / name, "");
  ASSERT_EQ(::symlink((temp / "a").c_str(), (temp / "linked").c_str()), 0);
  ASSERT_EQ(::symlink((temp / "none").c_str(), (temp / "dangling").c_str()), 0);
  // Names are ordered by their bytes: capital S comes before small a, and "song-r10" before
  // "song-r2" because 1 is less than 2. A link to a folder is listed as a folder.
  EXPECT_EQ(ListFolders(temp.Path()), (std::vector<std::string>{"Song-r3", "a", "linked", "song-r10", "song-r2"}));
  // The dangling link leads neither to a file nor to a folder, so both lists leave it out.
  EXPECT_EQ(ListFiles(temp.Path()), (std::vector<std::string>{"Backing.ogg", "complete", "zeta.json"}));
  EXPECT_EQ(ListFiles(temp / "a"), std::vector<std::string>{});
  CatchIo([&] { ListFolders(temp / "none"); });
}

TEST(FilesTests, ExistsAndSymlinks) {
  TempFolder temp;
  CreateFolders(temp / "dir");
  WriteText(temp / "file", "abc");
  ASSERT_EQ(::symlink((temp / "dir").c_str(), (temp / "dirlink").c_str()), 0);
  ASSERT_EQ(::symlink((temp / "file").c_str(), (temp / "filelink").c_str()), 0);
  ASSERT_EQ(::symlink((temp / "none").c_str(), (temp / "dangling").c_str()), 0);
  struct Case {
    const char* name;
    bool file, folder, link;
  };
  // The existence tests follow a link to its target, while IsSymlink looks at the link itself. A
  // dangling link therefore does not exist as either kind and is still a link.
  const Case cases[] = {
      {"dir", false, true, false},     {"file", true, false, false},     {"dirlink", false, true, true},
      {"filelink", true, false, true}, {"dangling", false, false, true}, {"none", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(temp / c.name), c.file);
    EXPECT_EQ(FolderExists(temp / c.name), c.folder);
    EXPECT_EQ(IsSymlink(temp / c.name), c.link);
  }
}

TEST(FilesTests, LengthAndLastWriteTicks) {
  TempFolder temp;
  std::string path = temp / "f";
  WriteText(path, "12345");
  EXPECT_EQ(FileLength(path), 5);
  CatchIo([&] { FileLength(temp.Path()); });
  CatchIo([&] { FileLength(temp / "none"); });
  struct Case {
    std::int64_t seconds;
    long nanoseconds;
    std::int64_t ticks;
  };
  // Ticks are 100 nanoseconds counted from the start of year 1, and the first row is the Unix
  // epoch. Smaller fractions are cut off, not rounded: 999999999 ns give 9999999 ticks. Half a
  // second before the epoch is 5000000 ticks less.
  const Case cases[] = {
      {0, 0, 621355968000000000},
      {1, 999999999, 621355968019999999},
      {1798243200, 123456789, 639338400001234567},  // 2026-12-26T00:00:00.1234567Z
      {-1, 500000000, 621355967995000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // The first entry sets the access time and the second the modification time, which is the one
    // read back.
    timespec times[2] = {{c.seconds, c.nanoseconds}, {c.seconds, c.nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(LastWriteTicks(path), c.ticks);
  }
  CatchIo([&] { LastWriteTicks(temp / "none"); });
}

TEST(FilesPaths, FullPathAndInsideTest) {
  EXPECT_EQ(JoinPath("/data", "songs"), "/data/songs");
  EXPECT_EQ(JoinPath("/data/", "songs"), "/data/songs");
  EXPECT_EQ(FullPath("/data/songs/../covers/./x/"), "/data/covers/x");
  EXPECT_EQ(FullPath("/"), "/");
  std::string cwd = FullPath(".");
  // A relative path is resolved against the current folder of the process.
  EXPECT_EQ(FullPath("a/b"), JoinPath(cwd, "a/b"));
  struct Case {
    const char* root;
    const char* path;
    bool inside;
  };
  // Both paths are compared after resolving dots and trailing slashes, so "/data/songs/../covers"
  // is outside. The folder is not inside itself, and "/data/songsx" must not pass merely because
  // it begins with the same characters. The root "/" already ends in a slash and needs to work as
  // well.
  const Case cases[] = {
      {"/data/songs", "/data/songs/song-r1", true},
      {"/data/songs/", "/data/songs/song-r1", true},
      {"/data/songs", "/data/songs", false},
      {"/data/songs", "/data/songs/", false},
      {"/data/songs", "/data/songsx/song-r1", false},
      {"/data/songs", "/data/songs/../covers", false},
      {"/data/songs", "/data/songs/a/../../songs/b", true},
      {"/data/songs", "/data", false},
      {"/", "/data", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.root) + " | " + c.path);
    EXPECT_EQ(IsInsideFolder(c.root, c.path), c.inside);
  }
}

TEST(FilesNames, SafeIdAndSafeSegment) {
  struct Case {
    std::string text;
    bool id, segment;
  };
  // An id takes small letters, digits and hyphens, up to 80 characters. A segment also takes dots
  // and underscores and up to 128, but like an id it refuses capitals and a hyphen or dot in
  // front. The text with a zero byte is given its length, since it would otherwise end after "a"
  // and be accepted.
  const Case cases[] = {
      {"song-r1", true, true},
      {"a", true, true},
      {std::string(80, 'a'), true, true},
      {std::string(81, 'a'), false, true},
      {std::string(128, 'a'), false, true},
      {std::string(129, 'a'), false, false},
      {"", false, false},
      {"-song", false, false},
      {"Song", false, false},
      {"song_1", false, true},
      {"song-r1.partial", false, true},
      {"0123456789abcdef.jpg", false, true},
      {".", false, false},
      {"..", false, false},
      {".hidden", false, false},
      {"a/b", false, false},
      {"a\\b", false, false},
      {"a b", false, false},
      {std::string("a\0b", 3), false, false},
      {"s\xc3\xa4nger", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsSafeId(c.text), c.id);
    EXPECT_EQ(IsSafeSegment(c.text), c.segment);
  }
}

}  // namespace
}  // namespace tiko

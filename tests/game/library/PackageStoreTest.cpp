#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/Errors.h"
#include "core/catalog/SongPackage.h"
#include "game/library/StoreFixture.h"

namespace tiko::test {
namespace {

// Compared with Message as a whole string, so new wording in the store needs the same change here.
constexpr const char* kReady = "Bereit · jetzt auch offline spielbar";
// Four of the fault cases below share this text, so the message alone does not tell them apart.
constexpr const char* kInterrupted = "Verbindung unterbrochen. Bereits geladene Teile bleiben erhalten.";

// Adds up the sizes the manifest promises, not those on disk, and leaves charts and lyrics out.
// The song must have a file list, as it is dereferenced without a check.
std::int64_t StemBytes(const Song& song) {
  std::int64_t bytes = 0;
  for (const auto& entry : *song.packageFiles)
    if (entry.name.ends_with(".ogg")) bytes += entry.bytes;
  return bytes;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Starts the app in the test process itself, unlike the kill tests, which use the same fixture but
// start it only in forked children.
class PackageStoreTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    StartApp();
  }
};

TEST_F(PackageStoreTest, InstallsVerifiedFilesAndASongWithoutPackageIsReady) {
  Song builtIn;
  builtIn.id = "ketra-lom";
  // With no package fields set there is no folder to check, so the answer is yes and the list of
  // checked packages stays empty.
  EXPECT_TRUE(store->Ready(builtIn));
  EXPECT_TRUE(store->checkedPackages.empty());

  const Song song = First();
  EXPECT_FALSE(store->Ready(song));
  // Drops whatever the question above left behind, so the later answer cannot come from it.
  store->checkedPackages.clear();
  Install(song);
  EXPECT_EQ(store->Message, kReady);
  EXPECT_EQ(store->Progress, 1);
  // No earlier song was handed to Install, so both stems have to come over the network and nothing
  // is reused.
  EXPECT_EQ(store->NetworkAudioFiles, 2);
  EXPECT_EQ(store->ReusedAudioBytes, 0);
  EXPECT_TRUE(store->Ready(song));
  ExpectFilesMatch(song);
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1.partial")));
  // A fresh store (a restart) checks the folder again, the stems by their stamps.
  EXPECT_TRUE(MakeStore()->Ready(song));
}

TEST_F(PackageStoreTest, AFileTheServerHoldsBackHoldsUpNoOtherFile) {
  const Song song = First();
  store->stallSeconds = 600;  // the held file sends nothing until the test lets it go
  HeldAnswer held(*server, std::string(kSongsAddress) + "lumo-tares-r1/easy.json");
  std::size_t obtained = 0;
  // Counts only obtained files; the other steps of the install add 0.
  store->afterStep = [&](StoreStep step) { obtained += step == StoreStep::FileObtained ? 1 : 0; };
  store->StartRoutine(store->Install(song, {}, std::nullopt));
  // All files but the held one must arrive. If downloads ran strictly one after another, the held
  // chart would block those behind it and this count would not be reached.
  Frames([&] { return obtained == song.packageFiles->size() - 1; });
  EXPECT_TRUE(store->Busy);
  // Even with one file lacking, the package must not show under its final name.
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1")));
  held.Release();
  Frames([&] { return !store->Busy; });
  EXPECT_EQ(store->Message, kReady);
  EXPECT_EQ(obtained, song.packageFiles->size());
  ExpectFilesMatch(song);
}

TEST_F(PackageStoreTest, AFileIdenticalToAnEarlierOneIsCopiedNotDownloaded) {
  Song song = First();
  auto& files = *song.packageFiles;
  // Searches afresh on each call, because the erase and insert below invalidate iterators into the
  // list.
  const auto named = [&](const char* name) {
    return std::find_if(files.begin(), files.end(), [&](const PackageFile& f) { return f.name == name; });
  };
  // "lyrics.json" promises the bytes of "easy.json" and comes right after it, so both would be
  // on their way at once if nothing waited for the first.
  PackageFile lyrics = *named("lyrics.json");
  // Only hash and size are taken over; the entry keeps its own name, so the package must still end
  // up with two separate files.
  lyrics.sha256 = named("easy.json")->sha256;
  lyrics.bytes = named("easy.json")->bytes;
  files.erase(named("lyrics.json"));
  files.insert(named("easy.json") + 1, lyrics);
  Install(song);
  EXPECT_EQ(store->Message, kReady);
  const auto fetched = Fetched("lumo-tares-r1");
  // One request for the chart and none for its twin shows that the second file was made from the
  // first on disk.
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "easy.json"), 1);
  EXPECT_FALSE(Has(fetched, "lyrics.json"));
  ExpectFilesMatch(song);
}

TEST_F(PackageStoreTest, ANewRevisionOfTheRecordingReusesTheStems) {
  const Song first = First();
  Install(first);
  server->ClearRequests();
  const Song second = Second();
  Install(second, first);
  EXPECT_EQ(store->Message, kReady);
  // Equal to the sum over the new manifest's stems, so every one of them came from the folder of
  // the first revision.
  EXPECT_EQ(store->ReusedAudioBytes, StemBytes(second));
  EXPECT_EQ(store->NetworkAudioFiles, 0);
  EXPECT_FALSE(Has(Fetched("lumo-tares-r2"), "backing.ogg"));
  EXPECT_TRUE(store->Ready(second));
  EXPECT_TRUE(store->Ready(first));
  ExpectFilesMatch(second);
}

TEST_F(PackageStoreTest, FaultsOnAPackageFileLoseNothingAndTheNextInstallResumes) {
  // A case uses either a fault or, with extraByte set, a scripted answer; its fault is then left
  // at the default.
  struct Case {
    const char* name;
    server::Fault fault;
    std::optional<std::size_t> extraByte;  // scripted: the file with one byte more
    const char* message;
  };
  const Case cases[] = {
      {"stalled", server::Fault{.stallAfter = 1000}, {}, kInterrupted},
      {"cut short", server::Fault{.truncateAfter = 1000}, {}, kInterrupted},
      {"corrupted", server::Fault{.corrupt = true}, {}, "Die Datei konnte nicht sicher geprüft werden."},
      {"503", server::Fault{.status = 503}, {}, kInterrupted},
      {"redirect", server::Fault{.redirectTo = "https://127.0.0.1:1/x"}, {}, kInterrupted},
      {"one byte too many", server::Fault{}, 1, "Die Dateigröße stimmt nicht."},
  };
  const Song first = First();
  // The installed first revision supplies the stems and is also the install that has to survive
  // each fault.
  Install(first);
  const Song second = Second();
  const std::string faulty = std::string(kSongsAddress) + "lumo-tares-r2/hard.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without staged files, so easy.json has to be fetched and verified in the
    // faulty attempt itself.
    std::filesystem::remove_all(Songs("lumo-tares-r2.partial"));
    server->ClearFaults();
    server->SetFault(faulty, c.fault);
    if (c.extraByte) {
      server::Response longer;
      // The real file plus one character: a manifest size of n bytes meets an answer of n + 1.
      longer.body = ReadText(std::string(TIKO_SERVER_CONTENT_DIR) + faulty, 1 << 20) + "x";
      server->Script(faulty, longer);
    }
    Install(second, first);
    EXPECT_EQ(store->Message, c.message);
    EXPECT_FALSE(FolderExists(Songs("lumo-tares-r2")));
    // A file that arrived whole but wrong stays until it is replaced; a cut one never stays.
    EXPECT_EQ(FileExists(JoinPath(Songs("lumo-tares-r2.partial"), "hard.json")), c.fault.corrupt);
    EXPECT_TRUE(store->Ready(first));

    // This has to end the scripted answer as well, since the retry of the last case expects the
    // real file.
    server->ClearFaults();
    // The log still holds the failed attempt, which did fetch easy.json; without clearing it the
    // check for a repeated download below would fail.
    server->ClearRequests();
    Install(second, first);
    EXPECT_EQ(store->Message, kReady);
    const auto fetched = Fetched("lumo-tares-r2");
    EXPECT_TRUE(Has(fetched, "hard.json"));
    EXPECT_FALSE(Has(fetched, "easy.json"));  // verified before the fault: never fetched again
    EXPECT_TRUE(store->Ready(second));
    // Removal takes every revision of the same recording, the first one too, so that one is
    // installed again for the next case.
    store->RemoveOffline(second);
    Install(first);
  }
}

TEST_F(PackageStoreTest, CancelPausesAndTheNextInstallResumesTheStagingFolder) {
  const Song song = First();
  store->StartRoutine(store->Install(
      song, [] { return false; }, std::nullopt));
  app->RunFrame();
  // Only one frame has passed and no staging folder exists yet, so this pause leaves nothing to
  // resume.
  store->Cancel();
  Frames([&] { return !store->Busy; });
  EXPECT_EQ(store->Message, "Download pausiert. Du kannst ihn später fortsetzen.");
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1.partial")));  // cancelled before preparing

  int obtained = 0;
  store->afterStep = [&](StoreStep step) {
    // Cancels from inside the step callback, once: files that still arrive raise the count to 4 or
    // 5 and no longer match.
    if (step == StoreStep::FileObtained && ++obtained == 3) store->Cancel();
  };
  Install(song);
  EXPECT_EQ(store->Message, "Download pausiert. Du kannst ihn später fortsetzen.");
  EXPECT_TRUE(FolderExists(Songs("lumo-tares-r1.partial")));
  // Files still on their way when the cancel came may have arrived whole too; the aborted ones
  // are gone. The next install fetches exactly what staging lacks.
  std::vector<std::string> missing;
  // Verify is asked, not mere existence, so a file that is present but wrong counts as missing
  // too.
  for (const auto& entry : *song.packageFiles)
    if (!SongPackage::Verify(JoinPath(Songs("lumo-tares-r1.partial"), entry.name), entry))
      missing.push_back(entry.name);
  // At least the three files counted before the cancel must be intact: of 8 files, no more than 5
  // could be missing.
  EXPECT_LE(missing.size(), song.packageFiles->size() - 3);
  store->afterStep = {};
  server->ClearRequests();
  Install(song);
  EXPECT_EQ(store->Message, kReady);
  auto fetched = Fetched("lumo-tares-r1");
  // Downloads need not follow the manifest's order, so both lists are sorted. Equality then rules
  // out a needless download as well as a forgotten one.
  std::sort(fetched.begin(), fetched.end());
  std::sort(missing.begin(), missing.end());
  EXPECT_EQ(fetched, missing);
}

TEST_F(PackageStoreTest, ASecondInstallWhileOneRunsChangesNothing) {
  const Song song = First();
  store->StartRoutine(store->Install(song, {}, std::nullopt));
  app->RunFrame();
  const std::string message = store->Message;
  // The checks follow with no frame between, so even the first step of the refused install must
  // leave message and id alone.
  store->StartRoutine(store->Install(Second(), {}, std::nullopt));
  EXPECT_EQ(store->Message, message);
  EXPECT_EQ(store->ActiveId, "lumo-tares");
  Frames([&] { return !store->Busy; });
  EXPECT_EQ(store->Message, kReady);
}

TEST_F(PackageStoreTest, ChartsMustMatchTheSongWithinATenthOfASecond) {
  const Song first = First();
  Install(first);
  struct Case {
    double longer;
    bool installs;
  };
  // The refused case comes first, while no folder of the second revision exists; after the
  // accepted one it would be there whatever the store answered.
  for (const auto& c : {Case{0.1001, false}, Case{0.1, true}}) {
    Song second = Second();
    // The song is made longer, not the chart. The sum is rounded in binary, so the difference the
    // store sees may be a hair off 0.1 and must still pass.
    second.arcadeDuration += c.longer;
    Install(second, first);
    EXPECT_EQ(store->Message, c.installs ? std::string(kReady)
                                         : std::string("Song konnte nicht gespeichert werden. Das Notenblatt passt "
                                                       "nicht zum Song."))
        << c.longer;
    EXPECT_EQ(FolderExists(Songs("lumo-tares-r2")), c.installs);
    EXPECT_TRUE(store->Ready(first));  // a refusal keeps the old install
  }
}

TEST_F(PackageStoreTest, ReinstallingARevisionReplacesItAndLeavesNoAsideFolder) {
  const Song song = First();
  Install(song);
  std::vector<StoreStep> steps;
  // Set after the first install, so the list holds only the steps of the reinstall.
  store->afterStep = [&](StoreStep step) { steps.push_back(step); };
  Install(song);
  EXPECT_EQ(store->Message, kReady);
  EXPECT_TRUE(std::find(steps.begin(), steps.end(), StoreStep::MovedAside) != steps.end());
  EXPECT_TRUE(std::find(steps.begin(), steps.end(), StoreStep::AsideDeleted) != steps.end());
  for (const auto& name : ListFolders(JoinPath(dataFolder, "songs")))
    EXPECT_EQ(name.find(".invalid-"), std::string::npos);
  EXPECT_TRUE(MakeStore()->Ready(song));
}

TEST_F(PackageStoreTest, TheSweepPutsTheNewestCompleteAsideFolderBackAndDeletesTheRest) {
  const Song song = First();
  Install(song);
  // The intact package gets the higher number of this revision's two aside folders; the lower one
  // below holds a single stub chart and is incomplete.
  MovePath(Songs("lumo-tares-r1"), Songs("lumo-tares-r1.invalid-638000000000000002"));
  CreateFolders(Songs("lumo-tares-r1.invalid-638000000000000001"));
  WriteText(JoinPath(Songs("lumo-tares-r1.invalid-638000000000000001"), "easy.json"), "{}");
  // Has the highest number of all, yet belongs to another revision and holds a file no package
  // has, so it is neither restored nor deleted.
  CreateFolders(Songs("other-r1.invalid-638000000000000003"));
  WriteText(JoinPath(Songs("other-r1.invalid-638000000000000003"), "notes.txt"), "foreign");
  TikoPackages* fresh = MakeStore();
  EXPECT_TRUE(fresh->Ready(song));
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1.invalid-638000000000000001")));
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1.invalid-638000000000000002")));
  EXPECT_TRUE(FolderExists(Songs("other-r1.invalid-638000000000000003")));  // unknown content stays
}

TEST_F(PackageStoreTest, AnUnevenCheckListIsIgnoredAndAStemWithANewTimeIsHashedAgain) {
  const Song song = First();
  Install(song);
  const std::string list = JoinPath(dataFolder, "verified-audio.json");
  // Three paths against two stamps cannot be paired. The store has to drop the whole list and hash
  // the stems again, which leaves exactly two paths, one per stem.
  WriteText(list, R"({"paths":["a","b","c"],"stamps":["1","2"]})");
  TikoPackages* fresh = MakeStore();
  EXPECT_TRUE(fresh->Ready(song));
  EXPECT_EQ(JsonRead<VerifiedAudioList>(ReadText(list, 1 << 20)).paths.size(), 2u);
  // A stem with the same bytes but a new time is hashed again and stamped anew.
  const std::string stem = JoinPath(Songs("lumo-tares-r1"), "drums.ogg");
  const std::string before = ReadText(list, 1 << 20);
  const auto bytes = ReadBytes(stem, 64 << 20);
  // Writing the same bytes back changes nothing but the file's time.
  WriteBytes(stem, bytes);
  EXPECT_TRUE(MakeStore()->Ready(song));
  EXPECT_NE(ReadText(list, 1 << 20), before);
}

TEST_F(PackageStoreTest, RemovalChecksTheLayoutFirstAndKeepsOtherRecordings) {
  const Song song = First();
  Install(song);
  // Has no "complete" file to tie it to a recording, so the removal below leaves it in place.
  CreateFolders(Songs("lumo-tares-r1.invalid-1"));
  CreateFolders(Songs("lumo-tares-x9"));
  WriteText(JoinPath(Songs("lumo-tares-x9"), "complete"), std::string(64, 'a'));  // another recording
  WriteText(JoinPath(Songs("lumo-tares-r1"), "notes.txt"), "mine");
  // One foreign file is enough to refuse. The song is still ready afterwards, so the layout is
  // checked before anything is deleted.
  EXPECT_THROW(store->RemoveOffline(song), IoError);
  EXPECT_TRUE(store->Ready(song));
  DeleteFile(JoinPath(Songs("lumo-tares-r1"), "notes.txt"));
  CreateFolders(JoinPath(Songs("lumo-tares-r1"), "inner"));
  EXPECT_THROW(store->RemoveOffline(song), IoError);
  DeleteEmptyFolder(JoinPath(Songs("lumo-tares-r1"), "inner"));

  Song second = song;
  second.packageRevision = "lumo-tares-r0";
  CreateFolders(Songs("lumo-tares-r0"));
  // Folders are matched by the recording id in "complete", not by name: this one goes along with
  // the song, while the x9 folder with its other id stays.
  WriteText(JoinPath(Songs("lumo-tares-r0"), "complete"), song.recordingId);
  store->RemoveOffline(song);
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r1")));
  EXPECT_FALSE(FolderExists(Songs("lumo-tares-r0")));
  EXPECT_TRUE(FolderExists(Songs("lumo-tares-x9")));
  EXPECT_TRUE(FolderExists(Songs("lumo-tares-r1.invalid-1")));
  EXPECT_FALSE(store->Ready(song));

  Song chartsOnly = song;
  chartsOnly.chartsOnly = true;
  // Refused as a wrong call, with another exception type than the layout errors above.
  EXPECT_THROW(store->RemoveOffline(chartsOnly), InvalidOperation);
}

}  // namespace
}  // namespace tiko::test
